// The platform tests run with a Qt Widgets application on the offscreen platform,
// so fonts can be measured and menus built.
#include <gtest/gtest.h>

#include <QApplication>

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
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const gQtApp = testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace
