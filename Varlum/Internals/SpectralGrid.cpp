/*
 * Three vocabulary texts become numbers in a function-local static: concurrent first calls wait
 * for one conversion, and one that throws is tried again at the next call.
 */
#include "Varlum/Internals/SpectralGrid.h"

#include "Varlum/LexicalCast.h"
#include "Varlum/MeasureConditionVocabulary.h"

namespace Ostrel::Varlum::Internals {

const SpectralGridType& GetSpectralGrid()
{
    static const SpectralGridType grid = {
        lexical_cast<uint16_t>(Vocabulary::WavelengthSpectrumMinValue),
        lexical_cast<uint16_t>(Vocabulary::WavelengthSpectrumMaxValue),
        lexical_cast<uint16_t>(Vocabulary::NumberOfDataPointsSpectrumValue),
    };
    return grid;
}

} // namespace Ostrel::Varlum::Internals
