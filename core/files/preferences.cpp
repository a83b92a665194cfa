#include "core/files/preferences.h"

// Stand-in defaults until the preferences module fills the record.
Preferences gPreferences = {
    .sketch = {},
    .textStyles = {},
    .lineStyle = 1,
    .screenResolution = 96,
    .unitFactors = {1.0, 96 * 0.39370078740157477, 96},
    .locusSamples = 250,
    .plotSamples = 500,
    .slowBackground = 1,
};
