// Colours for the AI source language in the editor's memo: comments, the
// directives and block names, jump labels, the statements, the readable
// words an include file defines, and numbers.
#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class QTextDocument;

namespace quarvane::ui {

class AiSourceHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // What a stretch of a line is, for the tests and for the colours.
    enum class Kind { Plain, Comment, Directive, Block, Label, Keyword, Word, Number };

    explicit AiSourceHighlighter(QTextDocument* document);

    // The macro names (any case) shown as readable words.
    void setWords(const QSet<QString>& words);

    // The kind of every character of line, as the colours show it.
    std::vector<Kind> classify(const QString& line) const;

    // The names an include file defines: the second token of each
    // "#define" line of its text.
    static QSet<QString> definedNames(const QString& text);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat formatOf(Kind kind) const;

    QSet<QString> mWords;   // upper case
    QRegularExpression mToken;
};

} // namespace quarvane::ui
