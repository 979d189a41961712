#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"

#include <algorithm>
#include <list>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "Utilities/Tools/KeptUntilUnload.h"

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

namespace {

// The sets of one group, in the order they joined. The registry owns none of them.
using Subset = std::vector<Properties*>;
// A list, so that a subset stays where it is while others are added.
using Registry = std::list<Subset>;

constexpr const char* kGlobalName = "smGlobalProperties";
// Its value is the dump itself, so the dump does not read it.
constexpr const char* kDumpKey = "PropertiesDump";

// The registry lives exactly as long as some set does: the global set keeps it from load to unload,
// sets destroyed after the global set at unload still find it intact, and the last set to go takes
// it along, so that a library loaded and unloaded again and again leaves nothing behind. Plain
// values, valid at any point of unload.
Registry* smRegistry = nullptr;
std::size_t smLiveSets = 0;

// Plain values, valid throughout unload: once the global set is gone, sets destroyed after it
// leave the registry alone.
const Properties* smGlobalSet = nullptr;
bool smGlobalSetDestroyed = false;

// The subset that holds xSet, or null.
Subset* FindSubset(const Properties* xSet)
{
    if (smRegistry == nullptr)
        return nullptr;
    const auto found = std::find_if(smRegistry->begin(), smRegistry->end(), [xSet](const Subset& xSubset) {
        return std::find(xSubset.begin(), xSubset.end(), xSet) != xSubset.end();
    });
    return found != smRegistry->end() ? &*found : nullptr;
}

bool smGlobalHolderGone = false;

// Holds the global set from load to unload; the end of the process leaves it whole, for the calls that
// other threads may still make. After the unload GetGlobalProperties gives an empty pointer instead of
// reaching a destroyed object.
struct GlobalHolderType {
    explicit GlobalHolderType(std::shared_ptr<Properties> xSet)
        : set(std::move(xSet))
    {
    }
    ~GlobalHolderType() { smGlobalHolderGone = true; }
    GlobalHolderType(const GlobalHolderType&) = delete;
    GlobalHolderType& operator=(const GlobalHolderType&) = delete;

    std::shared_ptr<Properties> set;
};

GlobalHolderType& GlobalHolder()
{
    static ::Ostrel::Utilities::Tools::KeptUntilUnload<GlobalHolderType> holder([] {
        auto global = std::make_shared<Properties>(nullptr, kGlobalName);
        smGlobalSet = global.get();
        return global;
    }());
    return holder.Get();
}

// The global set exists from the moment the library is loaded.
[[maybe_unused]] const bool smGlobalSetCreated = (GlobalHolder(), true);

} // namespace

Properties::Properties(Properties* xParent, const std::string& xName)
    : mName(xName)
{
    if (xParent) {
        Subset* const subset = FindSubset(xParent);
        if (subset == nullptr)
            throw VeskException(PropertyError::InvalidRegistration,
                "Illegal parameter for constructor of Properties.", Here());
        subset->push_back(this);
        ++smLiveSets;
        return;
    }
    // Only the first set of all meets no registry. Should joining fail, the empty registry waits for
    // the next set.
    if (smRegistry == nullptr)
        smRegistry = new Registry;
    // A host that polls for an instrument makes and drops a parentless set at every failed attempt;
    // reusing emptied subsets keeps the registry from growing without bound.
    const auto emptied = std::find_if(
        smRegistry->begin(), smRegistry->end(), [](const Subset& xSubset) { return xSubset.empty(); });
    if (emptied != smRegistry->end())
        emptied->push_back(this);
    else
        smRegistry->push_back(Subset {this});
    ++smLiveSets;
}

Properties::~Properties()
{
    if (this == smGlobalSet)
        smGlobalSetDestroyed = true;
    if (!smGlobalSetDestroyed) {
        if (Subset* const subset = FindSubset(this))
            subset->erase(std::find(subset->begin(), subset->end(), this));
    }
    if (--smLiveSets == 0) {
        delete smRegistry;
        smRegistry = nullptr;
    }
}

BaseProperty_ptr Properties::FindProperty(const std::string& xKey) const
{
    if (mEnabled) {
        const auto own = mEntries.find(xKey);
        if (own != mEntries.end())
            return own->second;
    }
    const Subset* const subset = FindSubset(this);
    if (subset == nullptr)
        throw VeskException(PropertyError::InvalidRegistration,
            "Strange things happens. This should never ever be the case", Here());
    for (const Properties* member : *subset) {
        if (!member->mEnabled)
            continue;
        const auto found = member->mEntries.find(xKey);
        if (found != member->mEntries.end())
            return found->second;
    }
    if (smGlobalSet && !smGlobalSetDestroyed && smGlobalSet->mEnabled) {
        const auto global = smGlobalSet->mEntries.find(xKey);
        if (global != smGlobalSet->mEntries.end())
            return global->second;
    }
    return {};
}

bool Properties::HasProperty(const std::string& xKey) const
{
    return FindProperty(xKey) != nullptr;
}

void Properties::SetEnabled(Properties* xTarget, bool xEnabled)
{
    if (FindSubset(xTarget) != nullptr)
        xTarget->mEnabled = xEnabled;
}

std::shared_ptr<Properties> Properties::GetGlobalProperties()
{
    if (smGlobalHolderGone)
        return {};
    return GlobalHolder().set;
}

std::ostream& Properties::Dump(std::ostream& xStream)
{
    // Counts go in as text: the caller's stream may carry a locale that groups digits. Only late in
    // an unload can there be no registry, which then has no subsets.
    xStream << "Assosciated: (" << std::to_string(smRegistry != nullptr ? smRegistry->size() : 0) << ")\n";
    if (smRegistry == nullptr)
        return xStream;
    for (const Subset& subset : *smRegistry) {
        xStream << "  Subset (" << std::to_string(subset.size()) << ")\n";
        // By index: a getter may make a set, which would move the members of a vector.
        for (std::size_t member = 0; member < subset.size(); ++member) {
            const Properties& set = *subset[member];
            xStream << "    " << set.mName << ": " << (set.mEnabled ? "enabled (" : "disabled (")
                    << std::to_string(set.mEntries.size()) << ")\n";
            for (const auto& [key, entry] : set.mEntries) {
                xStream << "      " << key << ": ";
                if (key == kDumpKey) {
                    xStream << "\n";
                    continue;
                }
                try {
                    // Our own reference, in case a getter replaces the entry.
                    const BaseProperty_ptr held = entry;
                    xStream << ValueText(*held) << "\n";
                } catch (...) {
                    xStream << "-\n";
                }
            }
        }
    }
    return xStream;
}

std::string Properties::DumpToString()
{
    std::ostringstream stream;
    Dump(stream);
    return stream.str();
}

std::string Properties::NotFoundMessage(const char* xFormat, const std::string& xName)
{
    return (boost::format(xFormat) % xName).str();
}

std::string Properties::ValueText(const BaseProperty& xEntry)
{
    const boost::any value = xEntry.Get();
    if (const auto* text = boost::any_cast<std::string>(&value))
        return *text;
    return xEntry.ToString(value);
}

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
