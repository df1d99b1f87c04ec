// The hex dump window: an extracted entry shown 16 bytes a row. The rows
// are read from the file as they are drawn, so a large entry costs no
// memory; the file stays open while the window is shown.
#pragma once

#include "base/File.h"

#include <QWidget>

#include <cstdint>
#include <string>

class QLabel;
class QListView;

namespace quarvane::ui {

class DumpRowModel;

class TDumpForm : public QWidget {
    Q_OBJECT
public:
    // A top-level window that deletes itself when closed.
    explicit TDumpForm(QWidget* parent = nullptr);
    ~TDumpForm() override;

    // Shows the file at path as the content of entry entryNumber. Throws
    // quarvane::Error ("Error opening file "<path>" : <reason>") and then
    // keeps what it showed before.
    void open(const std::string& path, int entryNumber);

    QListView* list() const { return mList; }
    // The text of row as drawn (empty when the file cannot be read there).
    QString rowText(int row) const;

    QLabel* LbRow;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    File mFile;
    DumpRowModel* mModel;
    QListView* mList;
};

} // namespace quarvane::ui
