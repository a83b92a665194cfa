// The platform tests run with a Qt Widgets application on the offscreen platform,
// so fonts can be measured and menus built.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>

namespace {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_platform";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        // Qt's pool threads (image conversions) end now, not at an idle
        // timeout that may fall during the leak check at exit.
        QThreadPool::globalInstance()->waitForDone();
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const gQtApp = testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
