// A free class-11 object (a measurement-like value or a function) with no
// definition yet, as the expression tests, fuzz targets and benchmarks need it.
#pragma once

#include <cstdint>

#include "core/model/object.h"
#include "core/values/expr_record.h"

inline SketchObject* NewFreeCalc(int32_t kind, double value = 0, bool valid = true)
{
    uint16_t status = 0;
    CreationRecord record{.row = 0, .traced = 0, .visibility = 0, .objClass = kCalcClass,
                          .lineStyle = 0, .kind = kind, .color = 0};
    SketchObject* object = CreateObjectFromRecord(record, nullptr, 0, 0, nullptr, true, false, &status, false);
    if (!object)
        return nullptr;
    object->kind = static_cast<int16_t>(kind);
    CalcData(object)->meas.valid = valid;
    CalcData(object)->meas.value = value;
    return object;
}
