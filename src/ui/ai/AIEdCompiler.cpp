// The AI editor's "Compiler" page: the source memo, its file and the
// compile that makes the compiled AI.
#include "ui/ai/AIEd.h"

#include "ai/AiCompiler.h"
#include "base/Error.h"
#include "base/File.h"
#include "ui/ai/AiSourceHighlighter.h"
#include "ui/common/Icons.h"
#include "ui/common/Text.h"
#include "ui/common/WaitCursor.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarvane::ui {

using namespace aied;
using namespace quarvane::ai;

namespace {

constexpr int kTabStopChars = 8;
constexpr int kViewPage = 0;
constexpr int kCompilerPage = 1;
// How long the status bar says that a compile went through.
constexpr int kCompiledMessageMs = 5000;

// Fills %1 with the path and %2 with the reason. For example, kErrorReading with "a.txt" and "not
// found" gives: Error reading file "a.txt": not found.
QString fileMessage(const char* format, const QString& path, const QString& reason)
{
    return QString::fromLatin1(format).arg(path, reason);
}

// Sources are plain text; one that is not UTF-8 is read as Latin-1, the
// text files of older Windows editors.
QString decodeText(const std::vector<std::uint8_t>& bytes)
{
    // The decoder's error flag is checked only after the whole text is decoded, so one bad UTF-8
    // sequence anywhere sends the entire file to Latin-1. Latin-1 maps every byte to one character
    // and cannot fail: a lone byte 0xE9 becomes é.
    const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);
    return text;
}


// A flat tool button that shows only a 22x22 icon, with its text as the tooltip. The page's layout
// gives it a parent.
QToolButton* speedButton(const QIcon& icon, const QString& hint)
{
    auto* b = new QToolButton;
    b->setIcon(icon);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    return b;
}

} // namespace

// Sets the Compiler page's widget fields. It must run before isSourceModified or any other source
// method, since they dereference SourceMemo. The include file is read once here, so later edits to
// it do not change the colouring.
QWidget* TAIEdForm::makeCompilerPage()
{
    QStyle* st = style();
    BtNewSrc = speedButton(st->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Create a new AI source-code"));
    BtOpenSrc = speedButton(quarvaneIcon(IconId::Open), QStringLiteral("Open an existing AI source-code"));
    BtSaveSrc = speedButton(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save current AI source-code"));
    BtCompile = speedButton(quarvaneIcon(IconId::Play), QStringLiteral("Compile current AI source-code"));
    LbSrcFile = new QLabel;

    SourceMemo = new QPlainTextEdit;
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    SourceMemo->setFont(fixed);
    SourceMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    SourceMemo->setTabChangesFocus(false);
    // The font is fixed-width, so tab stops fall every eight character columns.
    SourceMemo->setTabStopDistance(QFontMetricsF(fixed).horizontalAdvance(QLatin1Char(' ')) * kTabStopChars);
    SourceMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SourceMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mHighlighter = new AiSourceHighlighter(SourceMemo->document());
    // The readable words of the include file the sources name.
    try {
        // Looks only in mIncludeDir, not in any source's folder, and reads at most
        // kMaxSourceFileSize. A missing or unreadable file throws Error.
        const std::vector<std::uint8_t> inc = readWholeFile(
            QDir(mIncludeDir).filePath(QString::fromLatin1(kIncludeFileName.data(), kIncludeFileName.size())).toStdString(),
            kMaxSourceFileSize);
        mHighlighter->setWords(AiSourceHighlighter::definedNames(decodeText(inc)));
    } catch (const Error&) {
        // Without it only the language's own words are coloured.
    }

    auto* bar = new QHBoxLayout;
    for (QToolButton* b : {BtNewSrc, BtOpenSrc, BtSaveSrc, BtCompile})
        bar->addWidget(b);
    bar->addSpacing(12);
    bar->addWidget(LbSrcFile, 1);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(SourceMemo, 1);

    connect(BtNewSrc, &QToolButton::clicked, this, &TAIEdForm::newSource);
    connect(BtOpenSrc, &QToolButton::clicked, this, &TAIEdForm::openSource);
    connect(BtSaveSrc, &QToolButton::clicked, this, [this] { saveSource(); });
    connect(BtCompile, &QToolButton::clicked, this, &TAIEdForm::compileSource);
    // Fires whenever the document's modified flag flips, so the "* " marker follows edits, saves
    // and loads.
    connect(SourceMemo->document(), &QTextDocument::modificationChanged, this, [this] { showSourceFile(); });
    return page;
}

// --- Source ------------------------------------------------------------

bool TAIEdForm::isSourceModified() const
{
    // Edits set this flag. New, open and a successful write clear it, and createSource sets it
    // explicitly.
    return SourceMemo->document()->isModified();
}

bool TAIEdForm::confirmSourceLeave()
{
    // True means the caller may drop the memo's text. Yes always goes through Save As, even for a
    // named source, and counts only if the write succeeded. A cancelled dialog or a failed write
    // leaves the flag set and yields false.
    if (!isSourceModified())
        return true;
    switch (mServices.question(this, QString::fromLatin1(kSourceQuestion), Buttons::YesNoCancel)) {
    case Answer::Yes:
        saveSourceAs();
        return !isSourceModified();
    case Answer::No:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

void TAIEdForm::showSourceFile()
{
    const QString name = mSourceFile.isEmpty() ? QString::fromLatin1(kUnnamed) : mSourceFile;
    LbSrcFile->setText(isSourceModified() ? QStringLiteral("* ") + name : name);
}

void TAIEdForm::setSourceText(const std::vector<std::string>& lines)
{
    QStringList text;
    for (const std::string& line : lines)
        text << qs(line);
    // Lines are joined without a trailing newline. Each caller sets the modified flag itself
    // afterwards.
    SourceMemo->setPlainText(text.join(QLatin1Char('\n')));
}

void TAIEdForm::newSource()
{
    if (!confirmSourceLeave())
        return;
    setSourceText(newAiSource());
    // The name is cleared, so the next Save asks for a file.
    mSourceFile.clear();
    SourceMemo->document()->setModified(false);
    showSourceFile();
    Pages->setCurrentIndex(kCompilerPage);
}

void TAIEdForm::openSource()
{
    if (!confirmSourceLeave())
        return;
    FileRequest request;
    request.title = QString::fromLatin1(kOpenSourceTitle);
    request.filter = QString::fromLatin1(kSourceFilter);
    request.preset = dialogStart(mSourceFile);
    const auto chosen = mServices.openFileName(this, request);
    if (!chosen)
        return;
    std::vector<std::uint8_t> bytes;
    try {
        // On a failed read the memo and mSourceFile stay as they were, even if the user answered
        // No to saving.
        bytes = readWholeFile(chosen->toStdString(), kMaxSourceFileSize);
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, fileMessage(kErrorReading, *chosen, qs(e.what())));
        return;
    }
    SourceMemo->setPlainText(decodeText(bytes));
    mSourceFile = *chosen;
    SourceMemo->document()->setModified(false);
    showSourceFile();
    Pages->setCurrentIndex(kCompilerPage);
}

bool TAIEdForm::writeSource(const QString& path)
{
    // A missing final newline is added, so the written file always ends with one unless the memo
    // is empty. The text is always encoded as UTF-8, so a source read as Latin-1 is saved as
    // UTF-8.
    QString text = SourceMemo->toPlainText();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    // The guard is asked before anything is written. A refusal returns false with no message here.
    if (!mDocument->mayWrite(path))
        return false;
    try {
        writeWholeFile(path.toStdString(), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
            static_cast<std::size_t>(bytes.size())));
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, fileMessage(kErrorWriting, path, qs(e.what())));
        return false;
    }
    // Only after a successful write: the hook is told, the path becomes the source's name, and the
    // flag clears.
    mDocument->wasWritten(path);
    mSourceFile = path;
    SourceMemo->document()->setModified(false);
    showSourceFile();
    return true;
}

bool TAIEdForm::saveSource()
{
    // An unnamed source asks for a file; a named one is overwritten in place.
    return mSourceFile.isEmpty() ? saveSourceAs() : writeSource(mSourceFile);
}

bool TAIEdForm::saveSourceAs()
{
    FileRequest request;
    request.title = QString::fromLatin1(kSaveSourceTitle);
    request.filter = QString::fromLatin1(kSourceFilter);
    request.preset = dialogStart(mSourceFile);
    request.confirmOverwrite = true;
    request.defaultSuffix = QStringLiteral("txt");
    const auto chosen = mServices.saveFileName(this, request);
    // A cancelled dialog gives false without writing.
    return chosen && writeSource(*chosen);
}

void TAIEdForm::createSource()
{
    // Needs a selected slot (mSelected is -1 when none is selected). A failed generation leaves
    // the memo untouched.
    if (mSelected < 0 || !confirmSourceLeave())
        return;
    std::vector<std::string> lines;
    try {
        lines = createAiSource(view(), mSelected, mDefs, displayStyle());
    } catch (const Error& e) {
        mServices.message(this, MessageKind::Error, qs(e.what()));
        return;
    }
    setSourceText(lines);
    // A generated source is new text: unsaved until the user saves it.
    SourceMemo->document()->setModified(true);
    // mSourceFile is kept, so a plain Save writes the generated text to the file last named.
    showSourceFile();
    Pages->setCurrentIndex(kCompilerPage);
}

void TAIEdForm::compileSource()
{
    std::vector<std::string> lines;
    // One block per line, so block number n+1 is source line n+1. This lets e.line() be mapped
    // back to a block below.
    for (QTextBlock b = SourceMemo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    CompileOptions compile;
    // An unnamed source has no folder of its own, so its includes are searched only in
    // mIncludeDir.
    if (!mSourceFile.isEmpty())
        compile.sourceDir = QFileInfo(mSourceFile).absolutePath().toStdString();
    compile.includeDir = mIncludeDir.toStdString();
    Bytes block;
    try {
        // Scoped to the try block, so the normal cursor returns even when the compile throws.
        WaitCursor wait;
        block = compileAiSource(lines, compile);
    } catch (const AiCompileError& e) {
        // A failed compile drops any earlier compiled block.
        mCompiled.clear();
        StatusPanel1->setText(QString::fromLatin1(kNoCompiled));
        // The message shows the offending line below its text.
        QString text = qs(e.what());
        // The compiler separates the offending line with '\r'; it becomes a line break so the line
        // shows under the message.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        mServices.message(this, MessageKind::Error, text);
        // The cursor goes to the line (an error found after the last line
        // points at the last one).
        const int count = SourceMemo->document()->blockCount();
        const QTextBlock at = SourceMemo->document()->findBlockByNumber(std::clamp(e.line(), 1, count) - 1);
        QTextCursor cursor(at);
        // Anchors at the start of the line and moves to its end, selecting the whole line.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        SourceMemo->setTextCursor(cursor);
        SourceMemo->setFocus();
        // The compiled slot's block is gone now, so when it was selected the listings fall back to
        // slot 0. Any other selection is shown again.
        showRecords(mSelected == kCompiledSlot ? 0 : mSelected);
        return;
    } catch (const Error& e) {
        mCompiled.clear();
        StatusPanel1->setText(QString::fromLatin1(kNoCompiled));
        mServices.message(this, MessageKind::Error, qs(e.what()));
        showRecords(mSelected == kCompiledSlot ? 0 : mSelected);
        return;
    }
    // On success the new block replaces the old one and the window switches to the listings with
    // the compiled AI selected.
    mCompiled = std::move(block);
    StatusPanel1->setText(QString::fromLatin1(kCompiledSize).arg(mCompiled.size()));
    StatusBar->showMessage(QString::fromLatin1(kCompiledMessage), kCompiledMessageMs);
    Pages->setCurrentIndex(kViewPage);
    analyse(kCompiledSlot);
}

} // namespace quarvane::ui
