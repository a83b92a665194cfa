// Reads fuzzed bytes as a calculation's class extension record (the
// measurement's text chunk and value-format block, then the expression's
// sub-record 2311): the first byte chooses the format level (1..4) and
// whether the text is markup, the rest is the record. A record that reads
// must give a kind of 0..4 and its tokens, and settings in range; whatever
// was read must be released by the creation hook called without an object.
// Any breach traps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/record_transfer.h"
#include "core/base/status.h"
#include "core/values/calc_objects.h"
#include "core/values/expr_record.h"
#include "fake_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FakeTextReset();
    std::vector<uint8_t> bytes(data + 1, data + size);
    TransferContext context{};
    context.operation = kTransferMove;
    context.advance = true;
    context.source.mode = kTransferStored;
    context.source.cursor = bytes.data();
    context.source.length = static_cast<uint32_t>(bytes.size());
    context.source.version = data[0] % 4 + 1;
    context.source.option = data[0] & 4 ? 3 : 0;
    CalcRecord record{};
    context.destination.mode = kTransferObject;
    context.destination.base = reinterpret_cast<uint8_t*>(&record);
    const int32_t status = CalcRecordIO(&context);
    if (status <= kStatusLastNotice && status != kStatusNotRecognised) {
        const MeasInitRecord& m = record.meas;
        if (record.expr.kind < 0 || record.expr.kind > kExprCalculation ||
            (record.expr.tokenCount > 0) != (record.expr.tokens != nullptr) || m.nameMode < 0 || m.nameMode > 3 ||
            m.precision < 0 || m.precision > 5 || !m.text.root || context.source.length > bytes.size())
            __builtin_trap();
        // Every token was there to be read.
        volatile ExprToken sum = 0;
        for (uint32_t i = 0; i < record.expr.tokenCount; ++i)
            sum = static_cast<ExprToken>(sum + record.expr.tokens[i]);
    } else if (record.expr.tokens) {
        __builtin_trap();
    }
    CalcApplyRecord(nullptr, &record);
    if (record.expr.tokens || record.meas.text.root || record.meas.customName)
        __builtin_trap();
    return 0;
}
