#include "Varlum/Internals/DensityFilter.h"

#include "Utilities/Exceptions/Location.h"
#include "Varlum/Internals/DensityFilterTables.h"

namespace Ostrel::Varlum::Internals {

using Ostrel::Utilities::Exceptions::Located;

namespace {

// The weights of the standard User. Nothing in the library fills them, so they stay zero.
const DensityFilterTables::TableType kUserDensityTable {};

} // namespace

void DensityFilter::SetFilterTables(HvDensityStdTYPE xStandard)
{
    Located(HerePoint(), [&] {
        mStandard = xStandard;
        const DensityFilterTables::TableType table
            = xStandard == HvDensityStdTYPE::User ? kUserDensityTable : DensityFilterTables::Build(xStandard);
        for (std::uint16_t channel = 0; channel < kDensityChannelCount; ++channel)
            mFilters[channel] = Filter(table[channel].data());
    });
}

void DensityFilter::SetDensityStandard(HvDensityStdTYPE xStandard)
{
    Located(HerePoint(), [&] {
        if (xStandard != mStandard)
            SetFilterTables(xStandard);
    });
}

} // namespace Ostrel::Varlum::Internals
