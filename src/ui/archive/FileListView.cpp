/*
 * Shows the archive's entry vector, held by reference, as a six-column table. Each cell is
 * formatted on request by filelist::formatRow using the current hex toggle bits. The description
 * is decoded as UTF-8 or Latin-1, and the number columns use a fixed-pitch font. TFileList shows
 * the model as a flat list with single selection. It sizes the number columns once at
 * construction, turns header clicks into toggle-bit flips, and turns Enter, Return and Space into
 * entryActivated. It draws a line through the columns the model names in StrikeToRole.
 */
#include "ui/archive/FileListView.h"

#include "archive/FileList.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStringDecoder>

namespace quarvane::ui {

namespace {

constexpr int kColumnPadding = 12;

} // namespace

// The whole string is decoded as UTF-8 first. On any invalid sequence it is decoded again as
// Latin-1, which maps every byte to one character and so cannot fail. Example: the single byte
// 0xE9 is invalid UTF-8 and becomes "é".
QString displayText(const std::string& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text;
}

EntryListModel::EntryListModel(const std::vector<TWarEntry>& entries, QObject* parent)
    : QAbstractTableModel(parent), mEntries(entries), mHexToggles(filelist::kDefaultHexToggles)
{
}

void EntryListModel::setHexToggles(unsigned toggles)
{
    // Both the cells and the header captions depend on the toggles, so both are announced.
    mHexToggles = toggles;
    refresh();
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void EntryListModel::refresh()
{
    // With no rows, index(-1, …) would be invalid, so nothing is emitted.
    if (!mEntries.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mEntries.size());
}

int EntryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : filelist::kColumnCount;
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TWarEntry& entry = mEntries[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // The whole row is formatted for every cell asked for, and only this column's text is
        // used.
        const filelist::Row row = filelist::formatRow(entry, mHexToggles);
        const auto& cell = row.cells[static_cast<std::size_t>(index.column())];
        return index.column() == filelist::kDescriptionColumn ? displayText(cell) : QString::fromLatin1(cell.c_str());
    }
    case Qt::FontRole:
        if (index.column() != filelist::kDescriptionColumn)
            return mNumberFont;
        return {};
    case StrikeToRole: {
        const filelist::Row row = filelist::formatRow(entry, mHexToggles);
        // Every column answers this role; drawRow asks column 0.
        return row.struck ? filelist::kStruckLastColumn : -1;
    }
    default: break;
    }
    return {};
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= filelist::kColumnCount)
        return {};
    // Bit section of mHexToggles picks the base. Example: toggles 0b10 shows column 1 as "(hex)"
    // and column 0 as "(dec)".
    const auto& column = filelist::kColumns[static_cast<std::size_t>(section)];
    // A number column says which base it shows.
    if (role == Qt::DisplayRole)
        return column.clickable
            ? QStringLiteral("%1 (%2)").arg(QString::fromLatin1(column.caption),
                  (mHexToggles >> section) & 1u ? QStringLiteral("hex") : QStringLiteral("dec"))
            : QString::fromLatin1(column.caption);
    if (role == Qt::ToolTipRole && column.clickable) {
        const bool hex = (mHexToggles >> section) & 1u;
        return hex ? QStringLiteral("Shown in hexadecimal; click for decimal")
                   : QStringLiteral("Shown in decimal; click for hexadecimal");
    }
    return {};
}

QStringList EntryListModel::rowTexts(int row) const
{
    QStringList texts;
    // The texts go through data(), so they match what is drawn, in the current bases.
    for (int c = 0; c < columnCount(); ++c)
        texts << data(index(row, c), Qt::DisplayRole).toString();
    return texts;
}

TFileList::TFileList(EntryListModel* model, QWidget* parent) : QTreeView(parent), mModel(model)
{
    // The model must be set before header() is sized, because section counts come from it.
    setModel(model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    model->setNumberFont(fixed);
    // The width of one digit in the fixed-pitch font.
    const int digit = QFontMetrics(fixed).horizontalAdvance(QLatin1Char('0'));

    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);
    head->setStretchLastSection(true);   // the description fills the rest of the row
    head->setHighlightSections(false);
    // Each number column fits its widest text in the fixed-pitch font and
    // its caption with the base it shows, and is never narrower than its
    // design width.
    constexpr int kTextChars[filelist::kColumnCount] = {6, 10, 8, 8, 3, 0};
    const QFontMetrics captions(head->font());
    // The last column, the description, is skipped because it stretches.
    for (int c = 0; c < filelist::kColumnCount - 1; ++c) {
        const int design = filelist::kColumns[static_cast<std::size_t>(c)].width;
        // The caption is measured with its base suffix plus one extra "x" and the padding.
        const int caption = captions.horizontalAdvance(
            model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + QStringLiteral("x")) + kColumnPadding;
        // Example: design 50, digit 7 and 10 chars give 10*7+12 = 82; the widest of design, text
        // and caption wins.
        head->resizeSection(c, std::max({design, kTextChars[c] * digit + kColumnPadding, caption}));
    }
    connect(head, &QHeaderView::sectionClicked, this, &TFileList::headerClicked);
}

int TFileList::selectedRow() const
{
    // The selection model may not exist yet; no selection gives -1.
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFileList::selectRow(int row)
{
    // A row out of range clears the selection instead of selecting.
    if (row < 0 || row >= mModel->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = mModel->index(row, 0);
    // ClearAndSelect with Rows selects the whole row and moves the current index, so keyboard
    // navigation continues from it.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void TFileList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // These keys are consumed and never reach QTreeView's own handling; all other keys do.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit entryActivated();
        event->accept();
        return;
    default: break;
    }
    QTreeView::keyPressEvent(event);
}

void TFileList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row is drawn first so that the line lies on top of the cell text.
    QTreeView::drawRow(painter, option, index);
    const int last = mModel->data(mModel->index(index.row(), 0), EntryListModel::StrikeToRole).toInt();
    if (last < 0)
        return;
    const QHeaderView* head = header();
    // Viewport positions follow horizontal scrolling. The line runs from the left edge of
    // kStruckFirstColumn to the right edge of the column named in StrikeToRole, at the row's
    // vertical middle.
    const int left = head->sectionViewportPosition(filelist::kStruckFirstColumn);
    const int right = head->sectionViewportPosition(last) + head->sectionSize(last);
    const int y = option.rect.center().y();
    // Saving and restoring keeps the pen from reaching later painting.
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Text), 1));
    painter->drawLine(left, y, right, y);
    painter->restore();
}

void TFileList::headerClicked(int section)
{
    // The new bits come from toggleColumn, and setHexToggles announces both the cells and the
    // captions.
    mModel->setHexToggles(filelist::toggleColumn(mModel->hexToggles(), section));
    // The header is repainted explicitly so its captions switch base at once.
    header()->viewport()->update();
}

} // namespace quarvane::ui
