#include "Utilities/Tools/LibraryLoader.h"
#include "Utilities/Tools/Mac/LibraryLoaderImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace Ostrel::Utilities::Tools {
namespace {

namespace fs = std::filesystem;
using Exceptions::ResourceNotAvailableException;

// Where CMake put the fixtures: the test executable's folder, and the Frameworks folder beside it.
const fs::path kTestFolder = ZENTA_TEST_BINARY_DIR;
const fs::path kProbeBesideExecutable = kTestFolder / "Fixtures/loaderprobe.framework";
const fs::path kProbeInFrameworks = (kTestFolder / "../Frameworks/loaderprobe.framework").lexically_normal();

using AnswerFunction = int (*)();

bool IsMapped(const std::string& xFolder)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(xFolder) != std::string::npos)
            return true;
    return false;
}

void ExpectSameFolder(const std::string& xFound, const fs::path& xExpected)
{
    ASSERT_FALSE(xFound.empty());
    EXPECT_TRUE(fs::equivalent(xFound, xExpected)) << xFound;
    EXPECT_EQ(fs::path(xFound), fs::path(xFound).lexically_normal()) << xFound;
    EXPECT_EQ(fs::path(xFound).filename(), xExpected.filename());
}

template <typename Exception = ResourceNotAvailableException>
std::string FailureOf(const std::function<void()>& xAction)
{
    try {
        xAction();
    } catch (const Exception& error) {
        EXPECT_EQ(typeid(error), typeid(Exception));
        return error.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

TEST(LibraryLoader, RejectsAnEmptyNameAndUnknownLocations)
{
    EXPECT_EQ(
        FailureOf<Exceptions::InvalidArgumentException>([] { LibraryLoader("", LibraryLoader::Relative); }),
        "empty library name!");
    for (const int32_t location : {5, -1})
        EXPECT_EQ(FailureOf([&] { LibraryLoader("x", static_cast<LibraryLoader::LocationType>(location)); }),
            "Unknown location specified.");
}

TEST(LibraryLoader, LocatesRelativeToTheExecutableFolderAndInTheFrameworksFolder)
{
    for (const auto location : {LibraryLoader::Relative, LibraryLoader::RelativeToExecutable}) {
        ExpectSameFolder(LibraryLoader("Fixtures/loaderprobe.framework", location).GetLibraryPath(),
            kProbeBesideExecutable);
        ExpectSameFolder(LibraryLoader("../Frameworks/loaderprobe.framework", location).GetLibraryPath(),
            kProbeInFrameworks);
    }
    ExpectSameFolder(LibraryLoader("loaderprobe.framework", LibraryLoader::FrameworksFolder).GetLibraryPath(),
        kProbeInFrameworks);
    ExpectSameFolder(
        LibraryLoader(kProbeBesideExecutable.string(), LibraryLoader::AbsolutePath).GetLibraryPath(),
        kProbeBesideExecutable);
}

TEST(LibraryLoader, LoadsCodeAtTheFirstResolutionAndUnloadsItWithTheLoader)
{
    std::string folder;
    {
        LibraryLoader loader("Fixtures/loaderprobe.framework", LibraryLoader::Relative);
        folder = loader.GetLibraryPath();
        EXPECT_FALSE(IsMapped(folder)) << "locating loaded code";
        EXPECT_EQ(loader.Resolve<AnswerFunction>("NotExported"), nullptr);
        EXPECT_TRUE(IsMapped(folder));
        const auto answer = loader.Resolve<AnswerFunction>("LoaderProbe_Answer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(loader.GetLibraryPath(), folder);
    }
    EXPECT_FALSE(IsMapped(folder));
}

TEST(LibraryLoader, ABundleWhoseCodeCannotLoadFailsOnceThenHasNoBundle)
{
    LibraryLoader loader("Fixtures/broken.framework", LibraryLoader::Relative);
    EXPECT_FALSE(loader.GetLibraryPath().empty());
    EXPECT_EQ(
        FailureOf([&] { loader.Resolve<AnswerFunction>("Anything"); }), "Can't make bundle executable.");
    EXPECT_EQ(FailureOf([&] { loader.Resolve<AnswerFunction>("Anything"); }), "No bundle available.");
    EXPECT_EQ(loader.GetLibraryPath(), "");
}

TEST(LibraryLoader, SaysWhatItCouldNotFind)
{
    EXPECT_EQ(FailureOf([] { LibraryLoader("Fixtures/missing.framework", LibraryLoader::Relative); }),
        "Could not create bundle from URL.");
    EXPECT_EQ(FailureOf([] { LibraryLoader("/nonexistent/missing.framework", LibraryLoader::AbsolutePath); }),
        "Could not create bundle from URL.");
    EXPECT_EQ(FailureOf([] { LibraryLoader("Fixtures/loaderprobe.framework", LibraryLoader::AbsolutePath); }),
        "Absolute path doesn't exist: Fixtures/loaderprobe.framework.");
    EXPECT_EQ(FailureOf([] { LibraryLoader("nope", LibraryLoader::BundleIdentifier); }),
        "No bundle with this identifier exist's: 'nope'.");
    const std::string missing
        = FailureOf([] { LibraryLoader("missing.framework", LibraryLoader::FrameworksFolder); });
    const std::string prefix = "Can't create 'missing.framework' bundle. (";
    ASSERT_EQ(missing.rfind(prefix, 0), 0u) << missing;
    ASSERT_EQ(missing.back(), ')');
    const fs::path reported = missing.substr(prefix.size(), missing.size() - prefix.size() - 1);
    EXPECT_TRUE(reported.is_absolute());
    EXPECT_EQ(reported, (fs::canonical(kProbeInFrameworks.parent_path()) / "missing.framework")) << missing;
}

TEST(LibraryLoader, AFailureCarriesTheLocationOfEachLayerItLeft)
{
    try {
        const LibraryLoader loader("Fixtures/missing.framework", LibraryLoader::Relative);
        FAIL() << "nothing thrown";
    } catch (const ResourceNotAvailableException& error) {
        std::vector<std::string> names;
        for (const std::string& location : error.GetLocations())
            names.push_back(location.substr(0, location.find("(): ")));
        const std::string impl = "Ostrel::Platform::Mac::LibraryLoaderImpl::";
        EXPECT_EQ(names,
            (std::vector<std::string> {impl + "LookRelativePath", impl + "LookRelativePath",
                impl + "LoadLibrary", impl + "LibraryLoaderImpl",
                "Ostrel::Utilities::Tools::LibraryLoader::Impl::NewInstance"}));
    }
}

TEST(LibraryLoader, FindsABundleByIdentifierOnlyOnceItsCodeIsLoaded)
{
    EXPECT_THROW(
        LibraryLoader("loaderprobe", LibraryLoader::BundleIdentifier), ResourceNotAvailableException);
    LibraryLoader owner(kProbeBesideExecutable.string(), LibraryLoader::AbsolutePath);
    ASSERT_NE(owner.Resolve<AnswerFunction>("LoaderProbe_Answer"), nullptr);
    LibraryLoader byIdentifier("loaderprobe", LibraryLoader::BundleIdentifier);
    ExpectSameFolder(byIdentifier.GetLibraryPath(), kProbeBesideExecutable);
    const auto answer = byIdentifier.Resolve<AnswerFunction>("LoaderProbe_Answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
}

TEST(LibraryLoader, TheExecutablePathIsTheRealOne)
{
    const fs::path executable = Platform::Mac::LibraryLoaderImpl::GetExecutablePath();
    EXPECT_TRUE(executable.is_absolute());
    EXPECT_TRUE(fs::equivalent(executable.parent_path(), kTestFolder)) << executable;
}

} // namespace
} // namespace Ostrel::Utilities::Tools
