#include "ui/archive/Dump.h"

#include "archive/HexDump.h"
#include "base/Error.h"
#include "base/Text.h"

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QListView>
#include <QVBoxLayout>

#include <array>
#include <limits>
#include <span>

namespace quarvane::ui {

// The rows of an open file, each read when the view asks for it. The file
// belongs to the window; the model only borrows it.
class DumpRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows file, whose size is size; nullptr shows nothing.
    void setFile(File* file, std::uint64_t size)
    {
        beginResetModel();
        mFile = file;
        mSize = size;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid() || mFile == nullptr)
            return 0;
        // A file too large for the view's int rows shows what fits.
        const std::size_t rows = hexdump::rowCount(mSize);
        return rows > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                 : static_cast<int>(rows);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        return rowText(index.row());
    }

    QString rowText(int row) const
    {
        if (mFile == nullptr || row < 0)
            return {};
        const std::uint64_t offset = static_cast<std::uint64_t>(row) * hexdump::kBytesPerRow;
        std::array<std::uint8_t, hexdump::kBytesPerRow> bytes{};
        try {
            const std::size_t got = mFile->readAt(offset, bytes);
            return QString::fromStdString(hexdump::formatRowAt(offset, std::span(bytes).first(got)));
        } catch (const Error&) {
            // A row that cannot be read is drawn empty; the rest stay usable.
            return {};
        }
    }

private:
    File* mFile = nullptr;
    std::uint64_t mSize = 0;
};

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

} // namespace

TDumpForm::TDumpForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    LbRow = new QLabel;
    LbRow->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    mModel = new DumpRowModel(this);
    mList = new QListView;
    mList->setModel(mModel);
    mList->setUniformItemSizes(true);
    mList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row under the cursor, however it got there: a click or the keys.
    connect(mList->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& index) { LbRow->setText(index.isValid() ? QString::number(index.row()) : QString()); });
    auto* rowCaption = new QLabel(QStringLiteral("Row:"));
    rowCaption->setBuddy(mList);
    auto* rowLine = new QHBoxLayout;
    rowLine->addWidget(rowCaption);
    rowLine->addWidget(LbRow, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rowLine);
    layout->addWidget(mList, 1);
    resize(kDefaultWidth, kDefaultHeight);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

TDumpForm::~TDumpForm()
{
    // The model must let go of the file before the file goes.
    mModel->setFile(nullptr, 0);
}

void TDumpForm::open(const std::string& path, int entryNumber)
{
    File file = openFileOrFail(path, FileMode::Read, "Error opening file");
    const std::uint64_t size = file.size();
    mModel->setFile(nullptr, 0);
    mFile = std::move(file);
    mModel->setFile(&mFile, size);
    LbRow->clear();
    setWindowTitle(QString::asprintf("Hex dump of file #%d ($%x)", entryNumber, static_cast<unsigned>(entryNumber)));
}

QString TDumpForm::rowText(int row) const
{
    return mModel->rowText(row);
}

void TDumpForm::closeEvent(QCloseEvent* event)
{
    mModel->setFile(nullptr, 0);
    try {
        mFile.close();
    } catch (const Error&) {
        // Nothing was written through this handle; a failing close loses nothing.
    }
    QWidget::closeEvent(event);
}

} // namespace quarvane::ui
