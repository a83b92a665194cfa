/*
 * Builds the dialog record that a new sketch starts with. Every field passes through Field, which
 * clears it first, so those made by Whole start at 0 while Real puts in a number; the finished
 * array then overwrites the caller's record.
 */
#include "core/model/xform_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/base/units.h"
#include "core/model/preferences.h"
#include "core/model/units.h"

// The exact double nearest to pi/2, not the core's rounded constant.
static constexpr double kInitialAngle = 1.5707963267948966;
// Used when the unit is pixels, where converting 1.0 would give a distance of a single pixel.
static constexpr double kPixelUnitDistance = 100;

static constexpr int32_t kShown = kFieldEnabled | kFieldShown;

static ControlField Field(int32_t type, int32_t flags, int32_t upper, int32_t lower)
{
    ControlField field;
    std::memset(&field, 0, sizeof field);
    field.type = type;
    field.flags = flags;
    field.upper = upper;
    field.lower = lower;
    return field;
}

static ControlField Whole(int32_t type, int32_t flags, int32_t upper)
{
    return Field(type, flags, upper, 0);
}

static ControlField Real(double value)
{
    ControlField field = Field(kFieldReal, kShown, kFieldNoUpper, kFieldNoLower);
    field.value.real = value;
    return field;
}

void XformDialogDefaults(XformDialogState* record)
{
    const int32_t unit = gPreferences.sketch.distanceUnit;
    const double distance = unit != kUnitPixels ? UnitsToPixels(1.0, unit) : kPixelUnitDistance;
    // Entries stand in XformField order, so a field added or moved there must move here too;
    // numerator 1 and denominator 2 make the starting ratio 1/2.
    const ControlField fields[kXformFieldCount] = {
        Whole(kFieldWhole, 0, 3),          Whole(kFieldChoice, kShown, 1), Whole(kFieldCheck, kShown, 1),
        Real(kInitialAngle),               Whole(kFieldCheck, kShown, 1),  Whole(kFieldCheck, kShown, 1),
        Real(distance),                    Real(distance),                 Whole(kFieldCheck, kShown, 1),
        Real(kInitialAngle),               Whole(kFieldCheck, kShown, 1),  Real(1),
        Real(2),                           Whole(kFieldCheck, 0, 1),
    };
    std::copy(std::begin(fields), std::end(fields), record->fields);
}
