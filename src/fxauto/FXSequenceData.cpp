/*
 * Null-tolerant helpers for the sequence and row records, which reset by assigning a fresh default
 * record and copy by plain assignment, with step access limited to the grid.
 */
#include "fxauto/FXSequenceData.h"

namespace prasket {

namespace {

bool isStep(int row, int column)
{
    return row >= 0 && row < FXSequenceData::kRows && column >= 0 && column < FXSequenceData::kColumns;
}

}  // namespace

bool fxSequenceStep(const FXSequenceData* sequence, int row, int column)
{
    return sequence && isStep(row, column) && sequence->_sequenceState[row][column];
}

void setFXSequenceStep(FXSequenceData* sequence, int row, int column, bool on)
{
    if (sequence && isStep(row, column)) sequence->_sequenceState[row][column] = on;
}

void initFXSequenceData(FXSequenceData* sequence)
{
    if (sequence) *sequence = FXSequenceData{};
}

void copyFXSequenceData(FXSequenceData* destination, const FXSequenceData* source)
{
    if (destination && source) *destination = *source;
}

// The record holds only plain values, so there is nothing to free.
void releaseFXSequenceData(FXSequenceData*) {}

void initMappingEffectData(MappingEffectData* row)
{
    if (!row) return;
    *row = MappingEffectData{};
}

void copyMappingEffectData(MappingEffectData* destination, const MappingEffectData* source)
{
    if (!destination || !source || destination == source) return;
    *destination = *source;
}

void releaseMappingEffectData(MappingEffectData* row)
{
    // Only the strings are emptied; the step group length and curves keep their values.
    if (!row) return;
    row->_title.clear();
    row->_fxID.clear();
    row->_blendModeID.clear();
}

int sequencerRowControlID(int row)
{
    // Row 2 gives 1052, so its step in column 3 is 1055; a row outside 0 to 7 falls back to row
    // 0's 1020.
    return 1020 + 16 * ((row >= 0 && row < FXSequenceData::kRows) ? row : 0);
}

}  // namespace prasket
