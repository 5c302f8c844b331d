// The FX sequence and its eight row bindings: plain records that the FX sequencer, its presets,
// its panel and the row editor share. The sequencer owns the live copies and guards them with
// its LockPlus; presets own their own copies. Free functions do nothing (or answer false or
// null) for an absent record.
#pragma once

#include <cstdint>
#include <string>

#include "fxauto/MappingGraph.h"

namespace prasket {

enum FXSequenceType : int32_t {
    kFXSequenceLoopSynced = 0,     // loops on the deck beat
    kFXSequenceOneShotSynced = 1,  // plays once from the beat at which it is triggered
    kFXSequenceOneShot = 2,        // plays once at its own tempo from the trigger
};

struct FXSequenceData {
    static constexpr int kRows = 8;
    static constexpr int kColumns = 16;

    double _beatMultiplier = 1.0;  // steps per beat
    int32_t _beats = 4;            // sequence length in steps; only 1..16 plays
    bool _sequenceState[kRows][kColumns] = {};
    bool _sequenceEnabled[kRows] = {true, true, true, true, true, true, true, true};
    int32_t _type = kFXSequenceLoopSynced;  // any other value times like LoopSynced
    bool _triggerOnLoad = false;
    double _oneShotBPM = 120.0;
};

// One row: the effect it draws and the curves of its mix and two values over a step group.
struct MappingEffectData {
    std::string _title = "FX";
    std::string _fxID = "None";  // effect title in the effect registry
    std::string _blendModeID = "Normal";
    uint32_t _beatLength = 1;  // steps per step group, never 0
    MappingGraphData _mixGraph = {1, {{{0.5f, 1.0f}, {}, {}}}};
    MappingGraphData _parameterGraphs[2];
};

bool fxSequenceStep(const FXSequenceData* sequence, int row, int column);
void setFXSequenceStep(FXSequenceData* sequence, int row, int column, bool on);
void initFXSequenceData(FXSequenceData* sequence);
void copyFXSequenceData(FXSequenceData* destination, const FXSequenceData* source);
void releaseFXSequenceData(FXSequenceData* sequence);

// Title "FX", effect "None", blend "Normal", step group 1, mix curve constant 1, value curves 0.5.
void initMappingEffectData(MappingEffectData* row);
void copyMappingEffectData(MappingEffectData* destination, const MappingEffectData* source);
void releaseMappingEffectData(MappingEffectData* row);

// Control number of step (row, 0) of the sequencer grid; step (row, column) is this + column.
int sequencerRowControlID(int row);

}  // namespace prasket
