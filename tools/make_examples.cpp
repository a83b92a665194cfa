// Writes the example documents into the folder named on the command line.
#include <cstdio>
#include <fstream>
#include <string>

#include "core/data/startup.h"
#include "example_documents.h"
#include "fake_clipboard.h"

// Starts the core, turns each example document into bytes and saves them under the example's file
// name in the given folder, then shuts the core down. Exit code 2 means wrong usage, 1 a failed
// start or at least one unwritten file.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples FOLDER\n");
        return 2;
    }
    FakeClipboardReset();
    if (!CoreStartup(nullptr, nullptr)) {
        std::fprintf(stderr, "make_examples: the core did not start\n");
        return 1;
    }
    int failures = 0;
    for (const ExampleDocument& example : ExampleDocuments()) {
        StatusCode status = kStatusOk;
        const std::vector<uint8_t> bytes = ExampleDocumentBytes(example, &status);
        const std::string path = std::string(argv[1]) + "/" + example.fileName;
        std::ofstream out(path, std::ios::binary);
        // The status is tested first, so a failed example writes no bytes; the loop then goes on
        // to the next one.
        if (status != kStatusOk || !out.write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "make_examples: %s not written (status %d)\n", path.c_str(), status);
            ++failures;
        }
    }
    CoreShutdown();
    return failures == 0 ? 0 : 1;
}
