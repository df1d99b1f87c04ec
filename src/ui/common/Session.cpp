/*
 * Keeps one open archive together with its settings, working files and remembered answers. open()
 * builds a fresh archive and swaps it in only after it read, so a failure leaves the old one.
 * Windows ask mayReplace or mayWriteInPlace before writing and call written() afterwards;
 * written() reopens the archive through the main window's callback when one is set. A WAR archive
 * inside an MPQ archive is opened from a working copy held in mContained, which makes the session
 * read only until another archive opens.
 */
#include "ui/common/Session.h"

#include "archive/ExtractFormats.h"
#include "base/Error.h"
#include "base/File.h"
#include "ui/common/Text.h"

namespace quarvane::ui {

Session::Session(UiServices& services, const Environment& env, const WindowPlacement& design)
    : mServices(services)
    , mEnv(env)
    , mStore(env.settingsFile.toStdString(), env.programDir.toStdString(), design)
{
}

Session::~Session()
{
    // Settings are written before the working files go, whatever debug mode says.
    mStore.save();
    if (mDebugMode) {
        if (mEnv.workFolder)
            mEnv.workFolder->keep();
    } else {
        removeWorkingFiles();
    }
}

void Session::removeWorkingFiles()
{
    // Each file is removed on its own; one that is missing or locked does not stop the rest.
    for (const char* name : workfile::kAll) {
        try {
            removeFile(mEnv.workFile(name).toStdString());
        } catch (const std::exception&) {
        }
    }
}

QString openArchiveRefusal(const QString& path)
{
    return QStringLiteral("\"%1\" is the open archive. Choose another file name.").arg(path);
}

void Session::open(const std::string& path, StatusSink& status)
{
    std::optional<ContainedArchive> contained;
    std::string file = path;
    // A CONTAINER::INNER path is first extracted to a working copy, and that copy is what gets
    // read.
    if (const auto inside = mpq::splitContainerPath(path)) {
        contained.emplace(ContainedArchive::extract(*inside, mEnv.workDir.toStdString()));
        file = contained->path();
    }
    // The working copy of the open archive reopens as the same read-only archive.
    const bool again = mContained && !contained && path == mContained->path();
    WarArchive fresh;
    // A contained archive and a reopened working copy get no remembered section; the empty value
    // then keeps the section already in use.
    const std::string remembered
        = contained || again ? std::string() : rememberedArchiveSection(settings(), absolutePath(path));
    fresh.setKnowledgeSection(remembered.empty() ? mArchive.knowledgeSection() : remembered);
    try {
        fresh.open(file, status);
    } catch (const Error& e) {
        // The error is reworded through the container so the message names the archive as the user
        // gave it.
        if (contained)
            throw Error(contained->shown(e.what()));
        throw;
    }
    // Nothing of the session changes before this point, so a thrown open leaves the old archive,
    // container and answers in place.
    mArchive = std::move(fresh);
    // On a reopen of the working copy the old container stays, and with it read-only mode.
    if (!again)
        mContained.reset();
    if (contained)
        mContained.emplace(std::move(*contained));
    mRememberedSection = remembered;
    mNamingSection.clear();
    // Decompression answers hold per archive, so they are forgotten here.
    mDecompressAnswers.clear();
}

std::optional<bool> Session::decompressAnswer(const std::string& question) const
{
    const auto it = mDecompressAnswers.find(question);
    return it == mDecompressAnswers.end() ? std::nullopt : std::optional<bool>(it->second);
}

void Session::rememberDecompressAnswer(const std::string& question, bool decode)
{
    mDecompressAnswers[question] = decode;
}

void Session::savedAs(const QString& path)
{
    // Nothing is remembered without a naming section, or for the open archive itself, which would
    // have its own entries renamed on the next open.
    if (path.isEmpty() || mNamingSection.empty() || isOpenArchive(path))
        return;
    rememberArchiveSection(settings(), absolutePath(path.toStdString()), mNamingSection);
}

bool Session::isOpenArchive(const QString& path) const
{
    if (!mArchive.isOpen() || path.isEmpty())
        return false;
    return sameFile(path.toStdString(), mArchive.path())
        || (mContained && sameFile(path.toStdString(), mContained->container()));
}

bool Session::mayWriteInPlace(QWidget* parent, const QString& path)
{
    if (!readOnly() || !isOpenArchive(path))
        return true;
    mServices.message(parent, MessageKind::Error, readOnlyRefusal());
    return false;
}

QString Session::readOnlyRefusal() const
{
    return QStringLiteral("\"%1\" lies inside an MPQ archive, which is only read. Import saves the changed "
                          "archive as a new file.")
        .arg(qs(displayName()));
}

bool Session::mayReplace(QWidget* parent, const QString& path)
{
    if (!isOpenArchive(path))
        return true;
    mServices.message(parent, MessageKind::Error, openArchiveRefusal(path));
    return false;
}

void Session::written(const QString& path)
{
    if (!isOpenArchive(path))
        return;
    // The main window's reopen keeps the selected entry; the bare reopen below is used only when
    // none was set.
    if (mReopen) {
        mReopen();
        return;
    }
    try {
        // Errors are shown rather than thrown, since the file was already written.
        open(mArchive.path(), silentStatus());
    } catch (const std::exception& e) {
        mServices.message(nullptr, MessageKind::Error, qs(e.what()));
    }
}

KnowledgeBaseReport Session::applyKnowledgeBase(const std::string& file, const std::string& section,
    StatusSink& status)
{
    const std::string previousSection = mArchive.knowledgeSection();
    mArchive.setKnowledgeSection(section);
    KnowledgeBaseReport report;
    try {
        loadKnowledgeBase(file, section, mArchive, report, status);
    } catch (...) {
        mArchive.setKnowledgeSection(previousSection);
        throw;
    }
    // The file is remembered only after loading succeeded.
    settings().knwFile = file;
    // The naming section comes from the report, so it stays empty when the knowledge base applied
    // no section.
    mNamingSection = report.appliedSection ? report.sections[*report.appliedSection] : std::string();
    return report;
}

QString Session::extractToTemp(const TWarEntry& entry, bool decode, StatusSink& status)
{
    const QString temp = mEnv.workFile(workfile::kTemp);
    extractEntry(mArchive, entry, decode, temp.toStdString(), status);
    return temp;
}

} // namespace quarvane::ui
