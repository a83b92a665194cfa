// Construction callbacks that rows of the construction table share.
#pragma once

#include <cstdint>
#include <span>

#include "core/model/constructions.h"

int32_t FreeCompute(SketchObject* object, std::span<const uint32_t> parents);
int32_t NoCompute(SketchObject* object, std::span<const uint32_t> parents);
// Parameter blocks of one real (8 bytes) and two reals (16 bytes), both forms alike.
int32_t RealParamsStream8(TransferContext* context);
int32_t RealParamsStream16(TransferContext* context);
// The fixed parameters of transformation N, converted by the document code.
int32_t TransformParamsStream1(TransferContext* context);
int32_t TransformParamsStream2(TransferContext* context);
int32_t TransformParamsStream3(TransferContext* context);
int32_t TransformParamsStream5(TransferContext* context);
int32_t TransformParamsStream6(TransferContext* context);
int32_t TransformParamsStream7(TransferContext* context);
int32_t TransformParamsStream8(TransferContext* context);
int32_t TransformParamsStream11(TransferContext* context);
int32_t TransformParamsStream14(TransferContext* context);
