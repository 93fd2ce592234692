/*
 * Checks the words of a text editor against a hunspell dictionary, by underlining them in place
 * and by a dialog that walks through them. Highlighter and dialog both cut paragraphs with
 * WordsToCheck and ask the same kind of checker, so they agree on what a word is. The dialog keeps
 * a document position: a button deals with the word found, moves the position past it and searches
 * on from there. Words ignored or added are kept in the checker and outlive the dialog, while
 * single skips end with it.
 */
#include "output/letters/spell_checker.h"

#include "frame/messages.h"
#include "frame/shared_dialogs.h"

#include <hunspell/hunspell.hxx>

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qm {

namespace {

const QString kSystemSpellDictionaries = QStringLiteral("/usr/share/hunspell/");

// Digits belong to a word here so that "B12" stays in one piece and can be dropped whole, instead
// of leaving "B" to be checked.
bool spellWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// Accepts the straight apostrophe and the typographic one (U+2019).
bool spellApostrophe(QChar c)
{
    return c == u'\'' || c == QChar(0x2019);
}

} // namespace

// Language counts before folder. For country 0 and "/opt/app" the order is en_AU in /opt/app,
// en_AU in the system folder, then en_GB in both, so a system en_AU wins over an en_GB beside the
// program.
QStringList SpellChecker::candidateDictionaries(quint8 country, const QString& programFolder)
{
    QStringList languages;
    if (country == 0)
        languages << QStringLiteral("en_AU");
    languages << QStringLiteral("en_GB");
    QStringList folders;
    // QDir takes an empty path for the working directory, so without this test dictionaries would
    // be looked for there.
    if (!programFolder.isEmpty())
        folders << QDir(programFolder).absolutePath() + u'/';
    folders << kSystemSpellDictionaries;
    QStringList out;
    for (const QString& language : languages)
        for (const QString& folder : folders)
            out << folder + language + QStringLiteral(".dic");
    return out;
}

SpellChecker::SpellChecker(quint8 country, const QString& programFolder)
{
    for (const QString& dic : candidateDictionaries(country, programFolder)) {
        // "en_GB.dic" less its last four characters gives "en_GB", and so "en_GB.aff".
        const QString aff = dic.chopped(4) + QStringLiteral(".aff");
        // Hunspell needs the word list and its affix rules together; a pair with one file missing
        // gives way to the next candidate.
        if (!QFile::exists(dic) || !QFile::exists(aff))
            continue;
        hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
        language_ = QFileInfo(dic).completeBaseName();
        break;
    }
}

// Defined here because the header only declares Hunspell, and unique_ptr needs the complete type
// to delete it.
SpellChecker::~SpellChecker() = default;

// The dictionaries we ship and the system's are UTF-8 ("SET UTF-8").
bool SpellChecker::isCorrect(const QString& word) const
{
    // Ignored words are compared exactly as they stand in the text, case included, before the
    // apostrophes are changed below.
    if (!hunspell_ || word.isEmpty() || ignored_.contains(word))
        return true;
    QString w = word;
    // Gives a word the same answer whether it was typed with a curly or a straight apostrophe.
    w.replace(QChar(0x2019), u'\'');
    return hunspell_->spell(w.toStdString());
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    QStringList out;
    if (!hunspell_)
        return out;
    for (const std::string& s : hunspell_->suggest(word.toStdString()))
        out << QString::fromStdString(s);
    return out;
}

void SpellChecker::ignore(const QString& word)
{
    ignored_.insert(word);
}

// Hunspell's add changes the dictionary in memory, not the file. Without a dictionary the word
// joins the ignored ones.
void SpellChecker::add(const QString& word)
{
    if (hunspell_)
        hunspell_->add(word.toStdString());
    else
        ignored_.insert(word);
}

// For "don't pay B12 'now'" the spans are {0,5}, {6,3} and {15,3}: the quotes around "now" stay
// outside it and "B12" is left out.
QList<WordSpan> WordsToCheck(const QString& text)
{
    QList<WordSpan> words;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (!spellWordChar(text[i])) {
            ++i;
            continue;
        }
        const int start = i;
        bool digit = false;
        // An apostrophe continues a word only if a letter follows, so a closing quote ends it. The
        // length test keeps the look ahead inside the text.
        while (i < n && (spellWordChar(text[i]) || (spellApostrophe(text[i]) && i + 1 < n && text[i + 1].isLetter()))) {
            // The run is read to its end even after a digit, or its remaining letters would start
            // a word of their own.
            digit = digit || text[i].isDigit();
            ++i;
        }
        if (!digit)
            words.append({start, i - start});
    }
    return words;
}

SpellHighlighter::SpellHighlighter(SpellChecker& checker, QTextDocument* doc)
    : QSyntaxHighlighter(doc), checker_(checker)
{
}

// Switching off also needs the rehighlight: highlightBlock then sets no format, which removes the
// underlines already shown.
void SpellHighlighter::setActive(bool active)
{
    if (active_ == active)
        return;
    active_ = active;
    rehighlight();
}

// Qt calls this for one block at a time, and spans count from the block's start, so they go to
// setFormat unchanged. The underline belongs to the layout and does not enter the document's own
// formats.
void SpellHighlighter::highlightBlock(const QString& text)
{
    if (!active_ || !checker_.isReady())
        return;
    QTextCharFormat wrong;
    wrong.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    wrong.setUnderlineColor(Qt::red);
    for (const WordSpan& w : WordsToCheck(text))
        if (!checker_.isCorrect(text.mid(w.start, w.length)))
            setFormat(w.start, w.length, wrong);
}

TSpellDialog::TSpellDialog(SpellChecker& checker, QTextEdit* editor, QWidget* parent)
    : QDialog(parent), checker_(checker), editor_(editor)
{
    setObjectName(QStringLiteral("TSpellDialog"));
    setWindowTitle(QStringLiteral("Spelling"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    lWord_ = new QLabel(this);
    lWord_->setObjectName(QStringLiteral("lWord"));
    QFont bold = lWord_->font();
    bold.setBold(true);
    lWord_->setFont(bold);
    grid->addWidget(lWord_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Change &to:"), this), 1, 0);
    eChangeTo_ = new QLineEdit(this);
    eChangeTo_->setObjectName(QStringLiteral("eChangeTo"));
    grid->addWidget(eChangeTo_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 2, 0, Qt::AlignTop);
    lbSuggestions_ = new QListWidget(this);
    lbSuggestions_->setObjectName(QStringLiteral("lbSuggestions"));
    grid->addWidget(lbSuggestions_, 2, 1);
    connect(lbSuggestions_, &QListWidget::currentTextChanged, eChangeTo_, &QLineEdit::setText);

    auto* buttons = new QVBoxLayout;
    // Makes a button that runs one of the dialog's methods through Guarded. The method pointer is
    // captured by value because it must last until the click.
    const auto button = [this, buttons](const QString& caption, void (TSpellDialog::*slot)()) {
        auto* b = new QPushButton(caption, this);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
        return b;
    };
    button(QStringLiteral("&Change"), &TSpellDialog::change)->setDefault(true);
    button(QStringLiteral("Change A&ll"), &TSpellDialog::changeAll);
    button(QStringLiteral("&Ignore"), &TSpellDialog::ignoreOnce);
    button(QStringLiteral("I&gnore All"), &TSpellDialog::ignoreAll);
    button(QStringLiteral("&Add"), &TSpellDialog::addWord);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, [this] { done(mrCancel); });
    buttons->addStretch();
    buttons->addWidget(close);
    grid->addLayout(buttons, 0, 2, 3, 1);
    // With a selection the check begins at its left end, whichever way it was dragged.
    position_ = editor_->textCursor().selectionStart();
    // A word the caret stands in is checked whole.
    QTextCursor c = editor_->textCursor();
    c.setPosition(position_);
    c.movePosition(QTextCursor::StartOfWord);
    position_ = c.position();
}

// Searches from position_ to the end of the document without wrapping round, then fills the dialog
// with the word found. RunSpellCheck calls it before the dialog is shown, the buttons after each
// step.
bool TSpellDialog::findNext()
{
    QTextDocument* doc = editor_->document();
    for (QTextBlock block = doc->findBlock(position_); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (const WordSpan& w : WordsToCheck(text)) {
            const int at = block.position() + w.start;
            // The first block is read from its start, so words before the position have to be
            // passed over.
            if (at < position_)
                continue;
            const QString word = text.mid(w.start, w.length);
            // The key joins place and word, such as "104teh", so skipping one occurrence does not
            // skip the others.
            if (checker_.isCorrect(word) || skippedOnce_.contains(QString::number(at) + word))
                continue;
            word_ = word;
            start_ = at;
            QTextCursor c(doc);
            c.setPosition(at);
            c.setPosition(at + w.length, QTextCursor::KeepAnchor);
            editor_->setTextCursor(c);
            lWord_->setText(word);
            lbSuggestions_->clear();
            lbSuggestions_->addItems(checker_.suggestions(word));
            // Set after the list is filled, since a change of the list's current item writes into
            // this box too. Without suggestions it holds the word itself, and "Change" then leaves
            // the text as it was.
            eChangeTo_->setText(lbSuggestions_->count() ? lbSuggestions_->item(0)->text() : word);
            return true;
        }
    }
    word_.clear();
    // A negative start tells change, changeAll and ignoreOnce that there is no word to act on.
    start_ = -1;
    ShowInformation(QStringLiteral("Spelling"), QStringLiteral("The spelling check is complete."));
    done(mrOk);
    return false;
}

void TSpellDialog::change()
{
    if (start_ < 0)
        return;
    QTextCursor c(editor_->document());
    c.setPosition(start_);
    c.setPosition(start_ + int(word_.size()), QTextCursor::KeepAnchor);
    c.insertText(eChangeTo_->text());
    // Goes on behind the new text, so the replacement itself is not checked: "teh" at 104 changed
    // to "the" resumes at 107.
    position_ = c.position();
    findNext();
}

void TSpellDialog::changeAll()
{
    if (start_ < 0)
        return;
    const QString from = word_;
    const QString to = eChangeTo_->text();
    QTextDocument* doc = editor_->document();
    QTextCursor c(doc);
    // Makes all the replacements a single undo step.
    c.beginEditBlock();
    // Starts at the top of the document, so occurrences before the caret change as well. Each
    // search resumes behind the inserted text; a replacement that contains the old word is
    // therefore not found again.
    for (QTextCursor found = doc->find(from, 0, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords);
         !found.isNull();
         found = doc->find(from, found, QTextDocument::FindCaseSensitively | QTextDocument::FindWholeWords))
        found.insertText(to);
    c.endEditBlock();
    position_ = start_ + int(to.size());
    findNext();
}

void TSpellDialog::ignoreOnce()
{
    if (start_ < 0)
        return;
    // Must be built in the same way as the key that findNext looks up.
    skippedOnce_.insert(QString::number(start_) + word_);
    position_ = start_ + int(word_.size());
    findNext();
}

void TSpellDialog::ignoreAll()
{
    // Has to come before ignoreOnce, whose search would otherwise stop at the next occurrence of
    // the same word.
    checker_.ignore(word_);
    ignoreOnce();
}

void TSpellDialog::addWord()
{
    // As in ignoreAll, the checker must know the word before the search goes on.
    checker_.add(word_);
    ignoreOnce();
}

void RunSpellCheck(SpellChecker& checker, QTextEdit* editor, QWidget* parent)
{
    // Without a dictionary every word counts as right, and the search would report a completed
    // check.
    if (!checker.isReady()) {
        ShowWarning(QStringLiteral("Spelling"),
                    QStringLiteral("No English dictionary is installed, so the spelling cannot be checked."));
        return;
    }
    TSpellDialog dialog(checker, editor, parent);
    // The dialog opens only when there is a word to show; otherwise findNext's message is all the
    // user sees.
    if (dialog.findNext())
        ExecDialog(dialog);
}

} // namespace qm
