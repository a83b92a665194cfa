#include "core/values/calc_objects.h"

#include "core/base/memory.h"
#include "core/model/object.h"
#include "core/values/expr_record.h"
#include "core/values/parameters.h"

static constexpr int32_t kKindMeasurement = 46;
static constexpr int32_t kKindDistanceMeasurement = 43;
static constexpr int32_t kKindAngleMeasurement = 44;
static constexpr int32_t kKindAreaMeasurement = 45;

int32_t CalcComputeValue(SketchObject* object, std::span<const uint32_t> parents)
{
    CalcClassData* data = CalcData(object);
    double value = 0;
    data->meas.valid = ExprEvaluate(&data->compiled, parents, &value) ? 1 : 0;
    if (data->meas.valid)
        data->meas.value = value;
    return data->meas.valid;
}

void CalcSetKindByDimension(SketchObject* object)
{
    const bool literal = ParamExprIsLiteral(object);
    const CompiledExpr& c = CalcData(object)->compiled;
    int32_t kind = literal ? kKindParameter : kKindMeasurement;
    if (!c.mixed && c.anglePower == 1 && c.distancePower == 0)
        kind = literal ? kKindAngleParameter : kKindAngleMeasurement;
    else if (!c.mixed && c.distancePower == 1 && c.anglePower == 0)
        kind = literal ? kKindDistanceParameter : kKindDistanceMeasurement;
    else if (!c.mixed && c.distancePower == 2 && c.anglePower == 0)
        kind = kKindAreaMeasurement;
    object->kind = kind;
}

int32_t FuncEditCommit(SketchObject* object, ExprRecord* infix, ListHandle parents, CompiledExpr* compiled)
{
    ListFree(&parents);
    ParamInstallExpr(object, infix, compiled);
    return 0;
}

int32_t EditCalculationCommand(int32_t)
{
    return 0;
}
