#include "core/files/preferences.h"

// Stand-in defaults until the preferences module fills the record.
Preferences gPreferences = {
    .sketch = {},
    .textStyles = {},
    .lineStyle = 1,
    .screenResolution = 96,
    .slowBackground = 1,
};
