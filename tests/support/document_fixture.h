// A fresh document over the core fixture with the platform, document host and
// shell fakes reset, and a slot for the document read back from a file; both
// are freed after the test.
#pragma once

#include <gtest/gtest.h>

#include "core/model/document.h"
#include "core_fixture.h"
#include "fake_document_host.h"
#include "fake_platform.h"
#include "fake_shell.h"

class DocumentFixture : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        FakePlatformReset();
        FakeDocumentHostReset();
        FakeShellReset();
        ASSERT_EQ(NewDocument(&document, nullptr), kStatusOk);
    }
    void TearDown() override
    {
        FreeDocument(document);
        FreeDocument(read);
    }

    Document* document = nullptr;
    Document* read = nullptr;
};
