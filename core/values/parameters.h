// Parameters: independent calculations (class 11, form 4) whose expression is
// a single number, optionally with a distance or angle unit. The kind tells
// which: Parameter, Distance Parameter or Angle Parameter. A parameter keeps
// animation settings in internal units (radians, pixels, plain numbers); the
// sketch's units apply on the way in and out. Values are written back into the
// expression as tokens, so the stored form stays a plain number.
#pragma once

#include <cstdint>

#include "core/values/expr.h"
#include "core/model/kind_table.h"

struct SketchObject;


enum ParamDirection : int32_t {
    kParamIncreasing = 0,
    kParamDecreasing = 1,
    kParamBidirectional = 2,
    kParamRandom = 3,
};

inline constexpr uint16_t kParamDiscreteBit = 4;
inline constexpr int32_t kParamValueTokenCapacity = 40;

bool ParamIsParameter(const SketchObject* object);
// A class-11 object of form 4 whose compiled expression is a number as
// ParamSetValue writes it: one literal, or a mantissa times ten to an
// exponent, either optionally negated.
bool ParamExprIsLiteral(const SketchObject* object);
double ParamGetValue(const SketchObject* object);

struct ParamAnimationValues {
    double low;
    double high;
    double step;
    double seconds;
    double keyIncrement;
    bool continuous;
    int32_t direction;
};

// The animation block; unless raw, in the sketch's units.
void ParamGetAnimation(const SketchObject* object, ParamAnimationValues* values, bool raw);
// Validates values given in the sketch's units and stores them: the range is
// ordered and held within +-1000000 with low below high, a negative step turns
// the direction round, the step is held to (0, 500000], seconds to
// 0.001..3600, and a key increment of 0 becomes 1.
void ParamSetAnimation(SketchObject* object, const ParamAnimationValues& values);
void ParamDefaultAnimation(SketchObject* object);
// The kind from the expression's first token; defaults are stored again when
// isNew, the kind changed or force is set. A new parameter gets its label,
// and a parameter in name mode 0 is named by its label.
void ParamUpdateKind(SketchObject* object, bool isNew, bool force);

// Writes the infix tokens of the number for a parameter of the kind into the
// record's token array of capacity tokens; 0 when it does not fit.
int32_t ParamValueTokens(ExprRecord* record, int32_t capacity, double value, int32_t kind);
// Sets the value through a new expression, recording an undo step when asked.
// Answers 1, or 0 when memory or the tokens fail. The caller recomputes.
int32_t ParamSetValue(SketchObject* object, double value, bool undoable);
// Installs a new infix record and compiled form (taking them over), frees the
// old ones and sets the kind from the dimension.
void ParamInstallExpr(SketchObject* object, ExprRecord* infix, CompiledExpr* compiled);

// The New Parameter (object null) and Edit Parameter Value dialog. For a new
// parameter the record receives the tokens of the value and name the name
// typed. Answers true when closed with OK.
bool ParamEditDialog(SketchObject* object, ExprRecord* record, char* name, int32_t capacity);

int32_t ParamNewCommand();
