// Every writer of the program meets a file system that fails: the 1st, 2nd,
// 3rd... call it makes on the data root fails with "No space left on device"
// or "Input/output error", and, in a second round, the program is killed at
// that call, until the writer gets through untouched. After each run:
//  - the files are the ones from before the writer ran or the ones it makes
//    when nothing fails, never a mix (leftovers of its own aside);
//  - a writer that did not get through told the user, with the system's
//    reason;
//  - the next start clears every leftover, and the company opens and passes
//    the consistency check.
// Each run goes into a table (operation, call, fault, outcome) printed at
// the end and kept as faultfs_<operation>.txt in the working folder.

#include "manifest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qm::faultfs;

namespace {

// Runs that fail on the code as it stands, each named by its operation, its
// fault ("fail" for ENOSPC or EIO, "kill") and the calls hit (first to last).
// They are shown in the table as "known" and do not fail the test; one that
// passes is shown as "fixed", so the entry can go. Empty it as the writers
// are made safe.
struct KnownFault
{
    const char* operation;
    const char* fault;
    int first;
    int last;
};
const std::vector<KnownFault> KnownFaults = {};

bool isKnown(const QString& operation, const QString& fault, int call)
{
    for (const KnownFault& k : KnownFaults) {
        if (operation == QLatin1String(k.operation) && fault == QLatin1String(k.fault) && call >= k.first &&
            call <= k.last)
            return true;
    }
    return false;
}

const int ChildSeconds = 120;

struct Child
{
    bool finished = false; // within its time
    bool killed = false;   // ended by a signal
    int code = -1;
    QString output;
};

Child runChild(const QStringList& arguments, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
               int seconds = ChildSeconds)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QM_FAULTFS_DRIVER), arguments);
    Child c;
    if (!p.waitForStarted(30000)) {
        // A busy machine can refuse a process for a moment.
        QThread::sleep(2);
        p.start(QStringLiteral(QM_FAULTFS_DRIVER), arguments);
        if (!p.waitForStarted(30000)) {
            c.output = QStringLiteral("cannot start the driver: ") + p.errorString();
            return c;
        }
    }
    c.finished = p.waitForFinished(seconds * 1000);
    if (!c.finished) {
        p.kill();
        p.waitForFinished(10000);
    }
    c.output = QString::fromLocal8Bit(p.readAll());
    c.killed = p.exitStatus() == QProcess::CrashExit;
    c.code = p.exitCode();
    return c;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

bool copyTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}) == 0;
}

QString pathOf(const QString& line)
{
    const int space = int(line.indexOf(u' '));
    return space < 0 ? line : line.left(space);
}

// A manifest without its empty folders: the program makes a company's
// standard folders whenever it first needs one, so an empty folder holds no
// data of either side and is no leftover of a write. A company added in a
// run holds a key of its own, new every time: the file of any company but
// the first is compared by its size alone, as are the PDFs the program
// draws (statements, letters, print jobs).
QStringList withoutEmptyFolders(const QStringList& lines)
{
    static const QRegularExpression addedCompany(QStringLiteral("^(bin/Data/(?!0001/)[0-9]{4}/QMARK\\.(DB|BAK) [0-9]+) .*$"));
    // A PDF the program draws carries the moment it was made.
    static const QRegularExpression drawn(QStringLiteral("^((bin/Data/[0-9]{4}/Documents/|printed/).*\\.pdf [0-9]+) .*$"));
    QStringList kept;
    for (const QString& original : lines) {
        const QString line = QString(original)
                                 .replace(addedCompany, QStringLiteral("\\1 (its own key)"))
                                 .replace(drawn, QStringLiteral("\\1 (drawn)"));
        // A folder's line is its path alone, spaces and all.
        const QString path = line.endsWith(u'/') ? line : pathOf(line);
        if (path.endsWith(u'/') &&
            std::none_of(lines.cbegin(), lines.cend(), [&](const QString& other) {
                return other != original && other.startsWith(path);
            }))
            continue;
        kept << line;
    }
    return kept;
}

// The file a stopped write left outside the data root, in a folder the start
// does not look into (an export's, a backup's): the next write of the same
// file, or the next backup into the folder, removes it. So do the styles of
// a stopped install of a type's style folder.
bool leftForTheNextWrite(const QString& path)
{
    static const QRegularExpression temporary(QStringLiteral("(\\.[A-Za-z0-9]{8}\\.\\$\\$\\$|\\.zip\\.[A-Za-z0-9]{6})$"));
    // The styles a stopped install was writing, cleared by the next install.
    static const QRegularExpression styles(QStringLiteral("^bin/Data/Templates/\\.[^/]+\\.new/"));
    return (!path.startsWith(QLatin1String("bin/Data/")) && temporary.match(path).hasMatch()) ||
           styles.match(path).hasMatch();
}

// The lines of a manifest whose paths the clean run knows of; the others
// are leftovers, apart from those the next write clears (deferred).
QStringList known(const QStringList& lines, const QSet<QString>& paths, bool* left, bool* deferred = nullptr)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (paths.contains(pathOf(line)))
            kept << line;
        else if (deferred && leftForTheNextWrite(pathOf(line)))
            *deferred = true;
        else
            *left = true;
    }
    return kept;
}

QSet<QString> pathsOf(const QStringList& a, const QStringList& b)
{
    QSet<QString> paths;
    for (const QString& line : a + b)
        paths.insert(pathOf(line));
    return paths;
}

// The parts of the data root an operation changes one after the other,
// each of which must be old or new on its own: a backup saves the company
// first and then writes the archive; an export writes the file and then
// remembers its folder.
QStringList groupsOf(const QString& operation)
{
    if (operation == QLatin1String("backup")) return {QStringLiteral("usb/")};
    if (operation == QLatin1String("report")) return {QStringLiteral("exports/")};
    // An add saves the open company before it makes the new one.
    if (operation == QLatin1String("add_company")) return {QStringLiteral("bin/Data/0001/")};
    // An import saves the company with its rows, and the window saves it
    // once more after it, which refreshes the backup copy of the file.
    if (operation == QLatin1String("csv_import")) return {QStringLiteral("bin/Data/0001/QMARK.BAK")};
    // A statement run installs the styles it first needs and saves its
    // statements before the viewer writes each archive and prints.
    // The window saves once more after it, which refreshes the backup copy.
    if (operation == QLatin1String("statement_run"))
        return {QStringLiteral("bin/Data/Templates/"), QStringLiteral("bin/Data/0001/Documents/C00000002/"),
                QStringLiteral("bin/Data/0001/Documents/C00000003/"), QStringLiteral("bin/Data/0001/QMARK.BAK")};

    return {};
}

// Which of before and after the lines of each group match: "old", "new",
// or empty for a mix; one entry a group, the rest last.
QStringList sidesOf(const QStringList& lines, const QStringList& before, const QStringList& after,
                    const QStringList& groups)
{
    // Folders are left out: a folder holding files is there on the side
    // its files are, and one left empty counts on neither.
    auto part = [&groups](const QStringList& all, int g) {
        QStringList out;
        for (const QString& line : all) {
            if (line.endsWith(u'/')) continue;
            int in = int(groups.size());
            for (int i = 0; i < groups.size(); ++i)
                if (line.startsWith(groups[i])) in = i;
            if (in == g) out << line;
        }
        return out;
    };
    QStringList sides;
    for (int g = 0; g <= groups.size(); ++g) {
        const QStringList mine = part(lines, g), b = part(before, g), a = part(after, g);
        sides << (mine == b ? QStringLiteral("old") : mine == a ? QStringLiteral("new") : QString());
    }
    return sides;
}

// One word for the sides of every group: "old", "new", "partly" (some old,
// some new) or empty for a mix.
QString sideOf(const QStringList& sides)
{
    if (sides.contains(QString())) return QString();
    if (!sides.contains(QStringLiteral("new"))) return QStringLiteral("old");
    if (!sides.contains(QStringLiteral("old"))) return QStringLiteral("new");
    return QStringLiteral("partly");
}

struct Row
{
    int call = 0;
    QString fault;   // "ENOSPC", "EIO", "kill"
    QString what;    // the call hit, as the log has it
    QString outcome; // "done", "refused, told", "old", "new"... or what went wrong
    bool bad = false;
};

class FaultRun
{
  public:
    explicit FaultRun(QString operation) : operation_(std::move(operation))
    {
        // Kept when asked, to look into a run that went wrong.
        if (qEnvironmentVariableIsSet("FAULTFS_KEEP")) {
            work_.setAutoRemove(false);
            std::fprintf(stderr, "faultfs: runs kept in %s\n", qPrintable(work_.path()));
        }
        root_ = work_.filePath(QStringLiteral("root"));
        golden_ = work_.filePath(QStringLiteral("golden"));
        out_ = work_.filePath(QStringLiteral("out"));
        kept_ = work_.filePath(QStringLiteral("kept"));
        QDir().mkpath(out_);
        QDir().mkpath(kept_);
    }

    // Prepares the company, makes the clean run and what the next start
    // makes of either side; a reason when that cannot be done.
    QString setUp()
    {
        const Child prepared = runChild({QStringLiteral("prepare"), root_});
        if (!prepared.finished || prepared.code != 0) return QStringLiteral("prepare: ") + prepared.output;
        if (!QDir().rename(root_, golden_)) return QStringLiteral("cannot keep the prepared root");
        for (const char* side : {"none", "clean"}) {
            const QString operation = qstrcmp(side, "none") ? operation_ : QStringLiteral("none:") + operation_;
            const QString here = out_ + u'/' + QLatin1String(side);
            if (!copyTree(golden_, root_)) return QStringLiteral("cannot copy the prepared root");
            const Child c = runChild({QStringLiteral("run"), operation, root_, here}, armedAt(0, QStringLiteral("enospc"), here));
            if (!c.finished || c.killed || c.code != 0) return QStringLiteral("%1 run: %2").arg(side, c.output.right(600));
            if (!QDir().rename(root_, kept_ + u'/' + QLatin1String(side))) return QStringLiteral("cannot keep a root");
        }
        const QString clean = out_ + QStringLiteral("/clean");
        before_ = comparable(readLines(clean + QStringLiteral("/before")));
        after_ = comparable(readLines(clean + QStringLiteral("/after")));
        cleanMessages_ = readLines(clean + QStringLiteral("/messages"));
        calls_ = readText(clean + QStringLiteral("/calls")).toInt();
        if (before_ == after_) return QStringLiteral("the operation changes nothing");
        startAll({QStringLiteral("none"), QStringLiteral("clean")});
        QString problem;
        startedOld_ = started(QStringLiteral("none"), &problem);
        if (!problem.isEmpty()) return QStringLiteral("next start of the untouched root: ") + problem;
        startedNew_ = started(QStringLiteral("clean"), &problem);
        if (!problem.isEmpty()) return QStringLiteral("next start after the clean run: ") + problem;
        return QString();
    }

    int cleanCalls() const { return calls_; }
    const QStringList& cleanMessages() const { return cleanMessages_; }

    // The calls of the clean run, one line each: "n call path".
    QStringList cleanLog() const { return readLines(out_ + QStringLiteral("/clean/log")); }

    // Every call of hits failed in turn; the rows, and whether the operation
    // got through in the end. A run the program does not survive is a row of
    // its own, and the round goes on after it in a new process.
    bool failRound(const QList<int>& hits, QList<Row>* rows)
    {
        qsizetype at = 0;
        while (at < hits.size()) {
            const QString here = out_ + QStringLiteral("/fail");
            QProcessEnvironment env = armedAt(0, QStringLiteral("enospc"), here);
            QStringList only;
            for (qsizetype i = at; i < hits.size(); ++i)
                only << QString::number(hits[i]);
            env.insert(QStringLiteral("FAULTFS_ONLY"), only.join(u','));
            const Child c = runChild({QStringLiteral("fail"), operation_, root_, golden_, here,
                                      QString::number(hits[at]), QString::number(hits.last())},
                                     env, ChildSeconds * 10);
            qsizetype i = at;
            for (; i < hits.size(); ++i) {
                const int n = hits[i];
                const QString dir = here + u'/' + QString::number(n);
                if (QFileInfo::exists(dir + QStringLiteral("/untouched"))) return true;
                if (!QFileInfo::exists(dir + QStringLiteral("/start"))) break;
                Row row;
                row.call = n;
                row.fault = n % 2 ? QStringLiteral("ENOSPC") : QStringLiteral("EIO");
                evaluate(dir, false, comparable(readLines(dir + QStringLiteral("/post"))), &row);
                rows->append(row);
            }
            if (i == hits.size()) return false;
            if (c.finished && !c.killed && c.code == 0) return false;
            // The program ended at call n: what it left, and the next start.
            const int n = hits[i];
            Row row;
            row.call = n;
            row.fault = n % 2 ? QStringLiteral("ENOSPC") : QStringLiteral("EIO");
            const QString dir = here + u'/' + QString::number(n);
            QString why = c.finished ? QStringLiteral("CRASHED") : QStringLiteral("HUNG");
            for (const QString& line : c.output.split(u'\n')) {
                if (line.contains(QLatin1String("what():")) || line.contains(QLatin1String("ERROR: AddressSanitizer")) ||
                    line.contains(QLatin1String("runtime error")))
                    why += QStringLiteral(" (%1)").arg(line.trimmed().left(160));
            }
            const QString name = QStringLiteral("crash%1").arg(n);
            QDir(kept_ + u'/' + name).removeRecursively();
            if (QFileInfo::exists(root_)) {
                writeLines(dir + QStringLiteral("/post"), manifestOf(root_));
                QDir().rename(root_, kept_ + u'/' + name);
                startAll({name});
                QDir().rename(out_ + u'/' + name + QStringLiteral("/start"), dir + QStringLiteral("/start"));
                QDir().rename(out_ + u'/' + name + QStringLiteral("/started"), dir + QStringLiteral("/started"));
            }
            evaluate(dir, true, comparable(readLines(dir + QStringLiteral("/post"))), &row);
            row.outcome = why + QStringLiteral("; ") + row.outcome;
            row.bad = true;
            rows->append(row);
            at = i + 1;
        }
        return false;
    }

    // The program killed at each call of hits in turn, then the next start
    // of every root left; whether it got through in the end.
    bool killRound(const QList<int>& hits, QList<Row>* rows)
    {
        QStringList roots;
        QList<Row> killed;
        bool through = false;
        for (const int n : hits) {
            const QString here = out_ + QStringLiteral("/kill/") + QString::number(n);
            if (!copyTree(golden_, root_)) break;
            const Child c = runChild({QStringLiteral("run"), operation_, root_, here}, armedAt(n, QStringLiteral("kill"), here));
            Row row;
            row.call = n;
            row.fault = QStringLiteral("kill");
            if (c.finished && !c.killed && c.code == 0) {
                through = true;
                break;
            }
            if (!c.finished || !c.killed) {
                row.outcome = c.finished ? QStringLiteral("ended without the kill: ") + c.output.right(600)
                                         : QStringLiteral("HUNG: no end in time");
                row.bad = true;
                rows->append(row);
                continue;
            }
            writeLines(here + QStringLiteral("/post"), manifestOf(root_));
            const QString name = QStringLiteral("kill%1").arg(n);
            QDir(kept_ + u'/' + name).removeRecursively();
            QDir().rename(root_, kept_ + u'/' + name);
            roots << name;
            killed << row;
        }
        startAll(roots);
        for (Row& row : killed) {
            const QString here = out_ + QStringLiteral("/kill/") + QString::number(row.call);
            QDir().rename(out_ + QStringLiteral("/kill%1").arg(row.call) + QStringLiteral("/start"), here + QStringLiteral("/start"));
            QDir().rename(out_ + QStringLiteral("/kill%1").arg(row.call) + QStringLiteral("/started"), here + QStringLiteral("/started"));
            evaluate(here, true, comparable(readLines(here + QStringLiteral("/post"))), &row);
            rows->append(row);
        }
        std::sort(rows->begin(), rows->end(), [](const Row& a, const Row& b) {
            return (a.fault == QLatin1String("kill")) < (b.fault == QLatin1String("kill")) ||
                   ((a.fault == QLatin1String("kill")) == (b.fault == QLatin1String("kill")) && a.call < b.call);
        });
        return through;
    }

  private:
    // A manifest as the operation's runs are compared by. What the test's
    // printer leaves in printed/ is the print queue's, not the program's.
    // A letter merge records every letter it could archive, each numbered
    // after the one before, so a letter left out renumbers the others: its
    // archives are whatever the letters that got through make, and the next
    // start checks that the letters recorded and their archives agree
    // instead (the company's settings and backup copy aside as well).
    QStringList comparable(const QStringList& lines) const
    {
        QStringList kept = withoutEmptyFolders(lines);
        const bool merge = operation_ == QLatin1String("letter_merge");
        if (merge || operation_ == QLatin1String("statement_run"))
            kept.removeIf([merge](const QString& line) {
                return line.startsWith(QLatin1String("printed/")) ||
                       (merge && (line.startsWith(QLatin1String("bin/Data/0001/Documents/")) ||
                                  line.startsWith(QLatin1String("bin/Data/0001/QMARK.INI ")) ||
                                  line.startsWith(QLatin1String("bin/Data/0001/QMARK.BAK "))));
            });
        return kept;
    }

    QProcessEnvironment armedAt(int n, const QString& fault, const QString& out) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FAULTFS_ROOT"), root_);
        env.insert(QStringLiteral("FAULTFS_AT"), QString::number(n));
        env.insert(QStringLiteral("FAULTFS_DO"), fault);
        env.insert(QStringLiteral("FAULTFS_LOG"), out + QStringLiteral("/log"));
        return env;
    }

    // The next start of each kept root, in one process.
    void startAll(const QStringList& names)
    {
        if (names.isEmpty()) return;
        QStringList arguments{QStringLiteral("start"), root_, out_};
        for (const QString& name : names)
            arguments << kept_ + u'/' + name;
        (void)runChild(arguments, QProcessEnvironment::systemEnvironment(), ChildSeconds * 10);
        QDir(root_).removeRecursively();
    }

    QStringList started(const QString& name, QString* problem) const
    {
        const QString here = out_ + u'/' + name;
        const QStringList start = readLines(here + QStringLiteral("/start"));
        if (start.value(0) != QLatin1String("ok"))
            *problem = start.isEmpty() ? QStringLiteral("the start crashed")
                                       : start.value(0) + u' ' + start.value(1).left(300);
        return comparable(readLines(here + QStringLiteral("/started")));
    }

    void evaluate(const QString& here, bool kill, const QStringList& post, Row* row) const
    {
        for (const QString& line : readText(here + QStringLiteral("/log")).split(u'\n')) {
            if (line.contains(u'<'))
                row->what = QString(line.section(u' ', 1)).replace(root_ + u'/', QString()).section(u' ', 0, 1);
        }
        const QSet<QString> paths = pathsOf(before_, after_);
        bool left = false, deferred = false;
        const QStringList onDisk = known(post, paths, &left, &deferred);
        const QStringList groups = groupsOf(operation_);
        const QString side = sideOf(sidesOf(onDisk, before_, after_, groups));
        QStringList outcome;
        bool partlyRecorded = false;
        if (!kill) {
            const QStringList told = readLines(here + QStringLiteral("/messages"));
            const QString reason = row->fault == QLatin1String("EIO") ? QStringLiteral("Input/output error")
                                                                     : QStringLiteral("No space left on device");
            bool withReason = false;
            QStringList extra;
            for (const QString& m : told) {
                withReason |= m.contains(reason, Qt::CaseInsensitive);
                if (!cleanMessages_.contains(m)) extra << m;
            }
            // A merge whose letters went out records those it could archive
            // and names the others with the reason.
            partlyRecorded = side.isEmpty() && withReason && operation_ == QLatin1String("letter_merge");
            if (partlyRecorded) {
                outcome << QStringLiteral("some recorded, told why");
            } else if (side.isEmpty()) {
                QStringList changed;
                for (const QString& line : onDisk)
                    if (!before_.contains(line) && !after_.contains(line)) changed << pathOf(line);
                for (const QString& line : before_)
                    if (!onDisk.contains(line) && !after_.contains(line)) changed << pathOf(line);
                outcome << QStringLiteral("MIX (%1)").arg(changed.join(u' ').left(200));
                row->bad = true;
            } else if (side == QLatin1String("new")) {
                outcome << (extra.isEmpty() ? QStringLiteral("done") : QStringLiteral("done, told"));
            } else if (withReason) {
                outcome << (side == QLatin1String("old") ? QStringLiteral("kept old, told why")
                                                         : QStringLiteral("partly done, told why"));
            } else if (extra.isEmpty()) {
                outcome << (side == QLatin1String("old") ? QStringLiteral("SILENT: kept old, user not told")
                                                         : QStringLiteral("SILENT: partly done, user not told"));
                row->bad = true;
            } else {
                outcome << QStringLiteral("NO REASON: \"%1\"").arg(extra.join(QStringLiteral(" / ")).left(160));
                row->bad = true;
            }
            // A dialog shown says nothing of how the operation went.
            const bool cleanSaysSomething = std::any_of(cleanMessages_.cbegin(), cleanMessages_.cend(), [](const QString& m) {
                return !m.startsWith(QLatin1String("dialog | "));
            });
            if (side != QLatin1String("new") && cleanSaysSomething && told.size() >= cleanMessages_.size() &&
                told.mid(told.size() - cleanMessages_.size()) == cleanMessages_) {
                outcome << QStringLiteral("SAID DONE");
                row->bad = true;
            }
        } else {
            outcome << (side.isEmpty() ? QStringLiteral("killed mid-way") : QStringLiteral("killed at ") + side);
        }
        if (left) outcome << QStringLiteral("leftovers");
        if (deferred) outcome << QStringLiteral("temporary left for the next write");
        QString startProblem;
        const QStringList start = readLines(here + QStringLiteral("/start"));
        if (start.value(0) != QLatin1String("ok")) {
            outcome << QStringLiteral("NEXT START: ") +
                           (start.isEmpty() ? QStringLiteral("crashed") : start.value(0) + u' ' + start.value(1).left(200));
            row->bad = true;
        }
        QStringList after;
        for (const QString& line : comparable(readLines(here + QStringLiteral("/started"))))
            if (!leftForTheNextWrite(pathOf(line))) after << line;
        after = withoutEmptyFolders(after);
        const QString then = sideOf(sidesOf(after, startedOld_, startedNew_, groups));
        if (then.isEmpty() && partlyRecorded && start.value(0) == QLatin1String("ok")) {
            outcome << QStringLiteral("then as left");
        } else if (!then.isEmpty()) {
            outcome << QStringLiteral("then ") + then;
            if (side == QLatin1String("new") && then != side) {
                outcome << QStringLiteral("NEXT START WENT BACK");
                row->bad = true;
            }
        } else {
            const QSet<QString> ok = pathsOf(startedOld_, startedNew_);
            bool stillLeft = false;
            const QStringList kept = known(after, ok, &stillLeft);
            QStringList names;
            for (const QString& line : after)
                if (!ok.contains(pathOf(line))) names << pathOf(line);
            if (stillLeft) outcome << QStringLiteral("NEXT START LEAVES %1").arg(names.join(u' ').left(200));
            if (sideOf(sidesOf(kept, startedOld_, startedNew_, groups)).isEmpty()) {
                QStringList changed;
                for (const QString& line : kept)
                    if (!startedOld_.contains(line) && !startedNew_.contains(line)) changed << pathOf(line);
                for (const QString& line : startedOld_)
                    if (!kept.contains(line) && !startedNew_.contains(line)) changed << QStringLiteral("-") + pathOf(line);
                outcome << QStringLiteral("THEN A MIX (%1)").arg(changed.join(u' ').left(200));
            }
            row->bad = true;
        }
        row->outcome = outcome.join(QStringLiteral("; "));
    }

    QString operation_;
    QTemporaryDir work_;
    QString root_, golden_, out_, kept_;
    QStringList before_, after_, cleanMessages_, startedOld_, startedNew_;
    int calls_ = 0;
};

// Where a call is made, as a line of the log shows it: the call and its
// path, with numbers and the random part of a temporary name left out, so
// that the writes of one file, or the files of one loop, count once.
QString siteOf(const QString& logLine)
{
    static const QRegularExpression random(QStringLiteral("\\.[A-Za-z0-9]{6,}(?=[./]|$)"));
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QString site = logLine.section(u' ', 1);
    return site.replace(random, QStringLiteral(".~")).replace(digits, QStringLiteral("#"));
}

// The calls each round hits: every one up to the cap, or, for the
// operations that make many calls, a sample that keeps the first calls,
// the first call of each place calls are made from, calls spread evenly
// over the rest, and the call after the last, where the operation gets
// through untouched.
QList<int> callsToHit(const QString& operation, int cleanCalls, const QStringList& cleanLog, int cap)
{
    static const QSet<QString> sampled{QStringLiteral("add_company"), QStringLiteral("delete_company"),
                                       QStringLiteral("statement_run"), QStringLiteral("letter_merge"),
                                       QStringLiteral("csv_import")};
    const int Budget = 40;
    QList<int> hits;
    if (!sampled.contains(operation) || cap <= Budget) {
        for (int n = 1; n <= cap; ++n)
            hits << n;
        return hits;
    }
    QSet<int> chosen;
    for (int n = 1; n <= std::min(cleanCalls, 10); ++n)
        chosen.insert(n);
    QSet<QString> sites;
    for (const QString& line : cleanLog) {
        const int n = line.section(u' ', 0, 0).toInt();
        if (n > 0 && !sites.contains(siteOf(line))) {
            sites.insert(siteOf(line));
            chosen.insert(n);
        }
    }
    const int spread = std::max(1, Budget - int(chosen.size()));
    for (int k = 1; k <= spread; ++k)
        chosen.insert(std::max(1, int(qint64(cleanCalls) * k / (spread + 1))));
    chosen.insert(cleanCalls);
    for (int n = cleanCalls + 1; n <= std::min(cap, cleanCalls + 2); ++n)
        chosen.insert(n);
    chosen.insert(cap);
    hits = QList<int>(chosen.cbegin(), chosen.cend());
    std::sort(hits.begin(), hits.end());
    return hits;
}

class FileSystemFaults : public ::testing::TestWithParam<const char*>
{
};

TEST_P(FileSystemFaults, EveryCallThatFailsOrKillsLeavesOldOrNewFilesAndTheUserTold)
{
    const QString operation = QString::fromLatin1(GetParam());
    FaultRun run(operation);
    const QString problem = run.setUp();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_GT(run.cleanCalls(), 0);

    QList<Row> rows;
    // A few calls beyond the clean run's count: a failure can lead the writer
    // down a longer path. Past the cap something loops.
    const int cap = run.cleanCalls() * 3 + 20;
    const QList<int> hits = callsToHit(operation, run.cleanCalls(), run.cleanLog(), cap);
    EXPECT_TRUE(run.failRound(hits, &rows)) << "the failure round never got through";
    EXPECT_TRUE(run.killRound(hits, &rows)) << "the kill round never got through";

    QStringList table;
    table << QStringLiteral("%1: %2 calls on the data root when nothing fails; told: %3")
                 .arg(operation)
                 .arg(run.cleanCalls())
                 .arg(run.cleanMessages().isEmpty() ? QStringLiteral("nothing") : run.cleanMessages().join(QStringLiteral(" / ")));
    int bad = 0;
    for (const Row& row : rows) {
        QString mark = QStringLiteral("ok");
        const bool known = isKnown(operation, row.fault == QLatin1String("kill") ? QStringLiteral("kill") : QStringLiteral("fail"), row.call);
        if (row.bad && known)
            mark = QStringLiteral("known");
        else if (row.bad)
            mark = QStringLiteral("FAIL"), ++bad;
        else if (known)
            mark = QStringLiteral("fixed");
        table << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                     .arg(operation, -8)
                     .arg(row.call, 3)
                     .arg(row.what, -42)
                     .arg(row.fault, -6)
                     .arg(mark, -5)
                     .arg(row.outcome);
    }
    const QString text = table.join(u'\n') + u'\n';
    std::fputs(qPrintable(text), stdout);
    writeLines(QStringLiteral("faultfs_%1.txt").arg(operation), table);
    EXPECT_EQ(bad, 0) << bad << " runs went wrong; see the table above";
}

INSTANTIATE_TEST_SUITE_P(Writers, FileSystemFaults,
                         ::testing::Values("save", "ini", "backup", "restore", "report", "add_company",
                                           "delete_company", "statement_run", "letter_merge", "csv_import"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
