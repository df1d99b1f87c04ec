// The program's QApplication. An exception that leaves a slot or an event
// handler (an allocation failure included) would end the program inside
// Qt's event loop; here it is caught at the loop and shown instead, and the
// program goes on.
#pragma once

#include <QApplication>

#include <functional>

namespace quarvane::ui {

class Application final : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // How an escaped failure is shown: a message box by default (and after
    // setReporter(nullptr)); tests record it instead.
    using Reporter = std::function<void(const QString& message)>;
    static void setReporter(Reporter reporter);

    // The text shown for an escaped exception.
    static QString describe(const std::exception& e);
};

} // namespace quarvane::ui
