// The main window's list of entries: one row per entry in table order, six
// columns under a header whose number columns switch between decimal and
// hexadecimal when clicked. Entries without a header get their header
// columns struck through.
#pragma once

#include "archive/WarArchive.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QTreeView>

namespace quarvane::ui {

// The rows of the open archive's entry table. The entries stay owned by the
// archive; call reset() whenever the table changes.
class EntryListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Role of the column (3) from which a row is struck through to
    // StrikeToRole's column; -1 when the row is not struck.
    static constexpr int StrikeToRole = Qt::UserRole + 1;

    explicit EntryListModel(const std::vector<TWarEntry>& entries, QObject* parent = nullptr);

    unsigned hexToggles() const { return mHexToggles; }
    void setHexToggles(unsigned toggles);
    void setNumberFont(const QFont& font) { mNumberFont = font; }

    // Announces that the entries were replaced (beginReset before, endReset after).
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    // Announces that the entries' texts changed (a knowledge-base load).
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts of a row as shown.
    QStringList rowTexts(int row) const;

private:
    const std::vector<TWarEntry>& mEntries;
    unsigned mHexToggles;
    QFont mNumberFont;
};

class TFileList final : public QTreeView {
    Q_OBJECT
public:
    explicit TFileList(EntryListModel* model, QWidget* parent = nullptr);

    EntryListModel* entryModel() const { return mModel; }
    // The selected row, or -1.
    int selectedRow() const;
    void selectRow(int row);

signals:
    // Enter or Space on a selected row.
    void entryActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void headerClicked(int section);

    EntryListModel* mModel;
};

// A description as stored (UTF-8 where it is valid, else Latin-1, as old
// knowledge bases are) in the list's text.
QString displayText(const std::string& bytes);

} // namespace quarvane::ui
