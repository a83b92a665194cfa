// Runs fuzzed bytes as a rule program for every command code: the first byte
// picks the offset, the rest is the program. Clauses are read only within the
// program's bounds; a malformed one ends the run.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/interaction/commands.h"
#include "core/interaction/menu_rules.h"
#include "core/interaction/selection_analysis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CmdAnalyzeSelection();  // no sketch: every command is disabled but the controller
    const std::span<const uint8_t> program(data + 1, size - 1);
    for (int32_t code = 0; code < kCommandCount; ++code) {
        int32_t text = 0, state = 0, execIndex = 0, execArg = 0;
        CmdRuleRun(program, data[0], code, 0, &text, &state, &execIndex, &execArg);
    }
    return 0;
}
