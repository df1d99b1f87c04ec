/*
 * Colours lines of the AI source language token by token. classify cuts a line at its first ';'
 * into code and comment, walks the code's tokens with mToken and gives each character a Kind.
 * highlightBlock turns each run of equal Kind into one setFormat call, and formatOf picks its
 * colour and weight. setWords stores upper-cased names and classify upper-cases each token, so
 * matching ignores case. definedNames supplies such names from an include file's text.
 */
#include "ui/ai/AiSourceHighlighter.h"

#include <QColor>
#include <QFont>

namespace quarvane::ui {

namespace {

// The statements and block names of the language.
const QSet<QString> kKeywords = {QStringLiteral("VAR"), QStringLiteral("RATE"), QStringLiteral("ITEM"),
    QStringLiteral("GOTO"), QStringLiteral("SLEEP"), QStringLiteral("WAIT"), QStringLiteral("DO")};
// A first token followed by ':' is a Block when it is one of these names, otherwise a Label.
const QSet<QString> kBlocks = {QStringLiteral("PROGRAM"), QStringLiteral("RATES"), QStringLiteral("ITEMS")};
// A directive counts only as the first token of a line.
const QSet<QString> kDirectives = {QStringLiteral("#INCLUDE"), QStringLiteral("#DEFINE")};

} // namespace

AiSourceHighlighter::AiSourceHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      // The characters a token of the language is made of.
      mToken(QStringLiteral("[A-Za-z0-9#$_]+"))
{
}

void AiSourceHighlighter::setWords(const QSet<QString>& words)
{
    // Cleared first, so names from an earlier call that are not in words lose their colour;
    // rehighlight then recolours every line.
    mWords.clear();
    for (const QString& w : words)
        mWords.insert(w.toUpper());
    rehighlight();
}

QSet<QString> AiSourceHighlighter::definedNames(const QString& text)
{
    // MultilineOption lets ^ match at each line start, so every #define line of the text is found;
    // the name is kept as written, and setWords upper-cases it.
    static const QRegularExpression define(QStringLiteral("^\\s*#define\\s+([A-Za-z0-9#$_]+)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QSet<QString> names;
    for (auto it = define.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

std::vector<AiSourceHighlighter::Kind> AiSourceHighlighter::classify(const QString& line) const
{
    // One entry per character, all Plain at first; everything from the first ';' to the end
    // becomes Comment.
    std::vector<Kind> kinds(static_cast<std::size_t>(line.size()), Kind::Plain);
    const qsizetype commentAt = line.indexOf(QLatin1Char(';'));
    const qsizetype codeEnd = commentAt < 0 ? line.size() : commentAt;
    for (qsizetype i = codeEnd; i < line.size(); ++i)
        kinds[static_cast<std::size_t>(i)] = Kind::Comment;

    const QString code = line.left(codeEnd);
    bool first = true;
    bool afterDefine = false;
    for (auto it = mToken.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString token = m.captured().toUpper();
        qsizetype end = m.capturedEnd();
        const bool colon = end < code.size() && code[end] == QLatin1Char(':');
        Kind kind = Kind::Plain;
        bool isNumber = false;
        // Only the parse's success is used: "$1F" parses "1F" in base 16 and "12" parses in base
        // 10, so both are numbers, while "$" alone or "12AB" fails.
        token.mid(token.startsWith(QLatin1Char('$')) ? 1 : 0).toLongLong(&isNumber, token.startsWith(QLatin1Char('$')) ? 16 : 10);
        // The tests run in this order, so a first token with a colon is never a keyword, and the
        // token after #DEFINE is a Word even if it looks like a number. Example: "L1: GOTO $1F ;
        // x" gives Label over "L1:", Keyword over GOTO, Number over $1F and Comment from ';'.
        if (first && colon) {
            kind = kBlocks.contains(token) ? Kind::Block : Kind::Label;
            ++end;
        } else if (first && kDirectives.contains(token)) {
            kind = Kind::Directive;
            afterDefine = token == QStringLiteral("#DEFINE");
        } else if (afterDefine) {
            kind = Kind::Word;   // the name a #define gives
            afterDefine = false;
        } else if (isNumber) {
            kind = Kind::Number;
        } else if (kKeywords.contains(token)) {
            kind = Kind::Keyword;
        } else if (mWords.contains(token)) {
            kind = Kind::Word;
        }
        for (qsizetype i = m.capturedStart(); i < end; ++i)
            kinds[static_cast<std::size_t>(i)] = kind;
        // Only a line's first token can be a label, block or directive.
        first = false;
    }
    return kinds;
}

QTextCharFormat AiSourceHighlighter::formatOf(Kind kind) const
{
    QTextCharFormat f;
    switch (kind) {
    case Kind::Plain:
        break;
    case Kind::Comment:
        f.setForeground(QColor(0x6a, 0x73, 0x7d));
        f.setFontItalic(true);
        break;
    case Kind::Directive:
        f.setForeground(QColor(0x8a, 0x2b, 0xa8));
        break;
    case Kind::Block:
        f.setForeground(QColor(0x1f, 0x4e, 0x79));
        f.setFontWeight(QFont::Bold);
        break;
    case Kind::Label:
        f.setForeground(QColor(0xa3, 0x15, 0x15));
        f.setFontWeight(QFont::Bold);
        break;
    case Kind::Keyword:
        f.setForeground(QColor(0x00, 0x33, 0xb3));
        f.setFontWeight(QFont::Bold);
        break;
    case Kind::Word:
        f.setForeground(QColor(0x00, 0x6b, 0x6b));
        break;
    case Kind::Number:
        f.setForeground(QColor(0xb3, 0x59, 0x00));
        break;
    }
    return f;
}

void AiSourceHighlighter::highlightBlock(const QString& text)
{
    const std::vector<Kind> kinds = classify(text);
    qsizetype start = 0;
    // i runs one past the last character so the final run is written too; for an empty line the
    // loop never runs, so kinds is never indexed.
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i == text.size() || kinds[static_cast<std::size_t>(i)] != kinds[static_cast<std::size_t>(start)]) {
            if (kinds[static_cast<std::size_t>(start)] != Kind::Plain)
                setFormat(static_cast<int>(start), static_cast<int>(i - start), formatOf(kinds[static_cast<std::size_t>(start)]));
            start = i;
        }
    }
}

} // namespace quarvane::ui
