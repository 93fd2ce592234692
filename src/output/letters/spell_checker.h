#pragma once

// Spelling for the letter editor: hunspell with a British English dictionary
// (the Australian one for Australian companies where it is installed), the
// wavy underline of words it does not know as the user types, and the
// spelling dialog that walks through them.

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

#include <memory>

class Hunspell;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;

namespace qm {

class SpellChecker
{
public:
    // The dictionary for the country (0 Australia: "en_AU" when installed,
    // else "en_GB"); looked for beside the program first, then among the
    // system's hunspell dictionaries.
    explicit SpellChecker(quint8 country = 2, const QString& programFolder = QString());
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // False when no dictionary was found: then every word counts as right.
    bool isReady() const { return hunspell_ != nullptr; }
    // "en_GB" or "en_AU"; empty when none was found.
    const QString& language() const { return language_; }

    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // Accepted for the rest of the run ("Ignore All").
    void ignore(const QString& word);
    // Accepted by the dictionary for the rest of the run ("Add").
    void add(const QString& word);

    // The dictionary files searched for the country, first found wins.
    static QStringList candidateDictionaries(quint8 country, const QString& programFolder);

private:
    std::unique_ptr<Hunspell> hunspell_;
    QString language_;
    QSet<QString> ignored_;
};

// Marks the words of a document that the checker does not know. Numbers,
// words with digits and merge fields are left alone.
class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    SpellHighlighter(SpellChecker& checker, QTextDocument* doc);
    void setActive(bool active);
    bool isActive() const { return active_; }

protected:
    void highlightBlock(const QString& text) override;

private:
    SpellChecker& checker_;
    bool active_ = true;
};

// A word of a text: its start and length.
struct WordSpan
{
    int start = 0;
    int length = 0;
};
// The words to check in a paragraph's text: runs of letters with inner
// apostrophes, without the ones that hold digits.
QList<WordSpan> WordsToCheck(const QString& text);

// The spelling dialog over an editor: shows each unknown word from the caret
// on with its suggestions; "Change", "Change All", "Ignore", "Ignore All",
// "Add" and "Close". Ends with "The spelling check is complete." when no
// word is left.
class TSpellDialog : public QDialog
{
    Q_OBJECT
public:
    TSpellDialog(SpellChecker& checker, QTextEdit* editor, QWidget* parent = nullptr);

    // Moves to the next unknown word; false when there is none, after
    // saying that the check is complete and closing the dialog.
    bool findNext();
    QString currentWord() const { return word_; }
    QLineEdit* changeTo() const { return eChangeTo_; }
    QListWidget* suggestionList() const { return lbSuggestions_; }

    void change();
    void changeAll();
    void ignoreOnce();
    void ignoreAll();
    void addWord();

private:
    SpellChecker& checker_;
    QTextEdit* editor_;
    QLabel* lWord_ = nullptr;
    QLineEdit* eChangeTo_ = nullptr;
    QListWidget* lbSuggestions_ = nullptr;
    QString word_;
    int start_ = -1;
    QSet<QString> skippedOnce_;
    int position_ = 0;
};

// Runs the spelling check of the editor's document from its caret; says so
// when no dictionary is installed or the text has no unknown word.
void RunSpellCheck(SpellChecker& checker, QTextEdit* editor, QWidget* parent);

} // namespace qm
