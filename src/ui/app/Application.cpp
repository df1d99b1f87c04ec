/*
 * Wraps every event delivery in notify, so an exception escaping a handler goes to a replaceable
 * reporter and the event counts as unhandled.
 */
#include "ui/app/Application.h"

#include "base/Error.h"
#include "ui/common/Services.h"

#include <QMessageBox>

#include <new>

namespace quarvane::ui {

namespace {

constexpr const char* kOutOfMemory = "Out of memory.";

void showInMessageBox(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), applicationTitle(), message);
}

Application::Reporter& reporter()
{
    // Made on first use; setReporter writes into this same object.
    static Application::Reporter current = showInMessageBox;
    return current;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Cancelled&) {
        // A cancel that nobody caught has nothing more to say.
    } catch (const std::exception& e) {
        reporter()(describe(e));
    } catch (...) {
        reporter()(QStringLiteral("Unknown error"));
    }
    return false;
}

void Application::setReporter(Reporter r)
{
    // An empty function brings back the message box.
    reporter() = r ? std::move(r) : Reporter(showInMessageBox);
}

QString Application::describe(const std::exception& e)
{
    // A failed allocation gets fixed text, since std::bad_alloc's what() text is
    // implementation-defined.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QString::fromLatin1(kOutOfMemory);
    return QString::fromStdString(e.what());
}

} // namespace quarvane::ui
