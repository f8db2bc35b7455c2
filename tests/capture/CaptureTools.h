#pragma once

// The tools people read captures with, run on a capture for the tests: tshark's fields for each packet,
// tcpdump and capinfos.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace capturetools {

constexpr int kProgramWaitMs = 120000;

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Run RunTool(const QString& name, const QStringList& arguments)
{
    Run run;
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        run.err = name.toUtf8() + " is missing; scripts/install-deps.sh installs it";
        return run;
    }
    QProcess tool;
    tool.start(path, arguments);
    if (!tool.waitForFinished(kProgramWaitMs))
        tool.kill();
    tool.waitForFinished(kProgramWaitMs);
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

/// What joins several values of one field (comments): the record separator, which no comment holds.
constexpr char kJoin = '\x1e';

/// tshark's `fields` for each packet of `file`, with every checksum checked; `errors` says what went wrong.
inline QList<QStringList> TsharkFields(const QString& file, const QStringList& fields, QByteArray& errors)
{
    QStringList arguments{"-r", file,
                          "-o", "udp.check_checksum:TRUE",
                          "-o", "ip.check_checksum:TRUE",
                          "-T", "fields",
                          "-E", "separator=/t",
                          "-E", "occurrence=a",
                          "-E", QString("aggregator=") + kJoin};
    for (const QString& field : fields)
        arguments << "-e" << field;
    const Run run = RunTool("tshark", arguments);
    errors = run.exitCode == 0 ? QByteArray() : "tshark failed: " + run.err;
    QList<QStringList> rows;
    for (const QByteArray& line : run.out.split('\n'))
        if (!line.isEmpty())
            rows << QString::fromUtf8(line).split('\t');
    return rows;
}

/// A comment as tshark prints one in a field: tabs and line ends escaped.
inline QString AsTsharkPrints(QString comment)
{
    return comment.replace('\n', "\\n").replace('\t', "\\t").replace('\r', "\\r");
}

/// A time as tshark prints it: seconds and nanoseconds.
inline QString TimeText(qint64 utcMicros)
{
    return QString("%1.%2").arg(utcMicros / 1000000).arg(utcMicros % 1000000, 6, 10, QChar('0')) + "000";
}

} // namespace capturetools
