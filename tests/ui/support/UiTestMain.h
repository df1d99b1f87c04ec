// One program runs every window test class. Each test file registers its
// class with QUARVANE_WINDOW_TEST at the end; the program's first argument
// names the class to run (the rest go to Qt Test), so each class still runs
// in a process of its own, with its own application object, and a failure
// names its class.
#pragma once

#include <QApplication>
#include <QTest>

namespace quarvane::ui::test {

// Runs one test class in a fresh application; its arguments are Qt Test's.
using TestClassRunner = int (*)(int argc, char** argv);

// Adds a class to the program's table; returns true so that it can
// initialise a static.
bool registerTestClass(const char* name, TestClassRunner run);

} // namespace quarvane::ui::test

// Registers Class, run in an application of type App (QApplication, or the
// program's own Application where a test needs its exception handling).
#define QUARVANE_WINDOW_TEST_IN(App, Class)                                                \
    namespace {                                                                            \
    int runTestClass##Class(int argc, char** argv)                                         \
    {                                                                                      \
        App app(argc, argv);                                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        Class test;                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                         \
        return QTest::qExec(&test, argc, argv);                                            \
    }                                                                                      \
    [[maybe_unused]] const bool registeredTestClass##Class =                               \
        ::quarvane::ui::test::registerTestClass(#Class, &runTestClass##Class);             \
    }

#define QUARVANE_WINDOW_TEST(Class) QUARVANE_WINDOW_TEST_IN(QApplication, Class)
