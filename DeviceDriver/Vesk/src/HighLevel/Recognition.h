// The interface of a recognition step of a reflectance scan: it turns the spectra of a scan into
// other spectra (the patches found, or the patches aligned with a chart), and keeps its settings in
// a property set of its own named "Recognition", joined to the group of the parent set.
//
// An object is used by one thread at a time, like the property store it lives in; an implementation
// may lock more (see RecognitionBasic).
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/Properties.h"
#include "Varlum/HvSpectrum.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel::DeviceDriver::Vesk::HighLevel {

class Recognition {
public:
    using Properties = Utilities::Configuration::Properties;

    /// Creates the set "Recognition" as a child of xParent (a null parent starts a group of its own).
    /// Throws what the property store throws for a parent outside the registry.
    explicit Recognition(Properties* xParent);
    virtual ~Recognition();

    Recognition(const Recognition&) = delete;
    Recognition& operator=(const Recognition&) = delete;

    /// The name under which the handler's option "Recognition" selects this step.
    virtual std::string GetName() const = 0;

    /// Turns xInput into xOutput. xPositions holds one position per input spectrum, or nothing when
    /// the caller has none. True when xOutput holds the result; what false or an exception means is
    /// the implementation's to say.
    virtual bool Execute(const std::vector<Varlum::HvSpectrum>& xInput,
        std::vector<Varlum::HvSpectrum>& xOutput, const std::vector<uint16_t>& xPositions)
        = 0;

    /// This step's own property set.
    std::shared_ptr<Properties> GetProperties() const { return mProperties; }

private:
    std::shared_ptr<Properties> mProperties;
};

} // namespace Ostrel::DeviceDriver::Vesk::HighLevel
