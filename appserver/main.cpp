// apr-server: the application server of the activity-appropriation module.
#include "calllog.h"
#include "database.h"
#include "migrations.h"
#include "rpcerror.h"
#include "rpcserver.h"
#include "seed.h"
#include "sessions.h"
#include "tlssockets.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <iostream>
#include <pwd.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop through a pipe, outside the handler.
void installShutdown(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

QString osLogin()
{
    if (const passwd *pw = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "apr-server: %s\n", qPrintable(message));
    std::exit(2);
}

bool splitListen(const QString &text, QHostAddress &address, quint16 &port)
{
    const qsizetype colon = text.lastIndexOf(':');
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith('[') && host.endsWith(']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    if (host == "localhost")
        address = QHostAddress::LocalHost;
    else if (host == "*" || host == "0.0.0.0")
        address = QHostAddress::AnyIPv4;
    else if (!address.setAddress(host))
        return false;
    port = quint16(value);
    return true;
}

// One line of standard input, without echo when it is a terminal.
QByteArray readSecretLine(const char *prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    QByteArray secret = QByteArray::fromStdString(line);
    std::fill(line.begin(), line.end(), '\0');
    return secret;
}

// apr-server passwd --database URL OPERATOR: the new password comes from
// standard input, never from the command line.
int setPassword(QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Sets an operator's password, read from standard input.");
    parser.addHelpOption();
    const QCommandLineOption database("database", "sqlite:PATH (default) or postgresql://user@host:port/dbname.",
                                      "URL", "sqlite:apr-server.db");
    parser.addOption(database);
    parser.addPositionalArgument("passwd", "the command");
    parser.addPositionalArgument("OPERATOR", "operator code");
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        fail("usage: apr-server passwd --database URL OPERATOR (the password on standard input)");
    const QString operador = positional[1];
    const QByteArray password = readSecretLine("Nova senha: ");
    if (password.size() < 8)
        fail("the password must have at least 8 characters");
    if (::isatty(STDIN_FILENO) && readSecretLine("Repita a senha: ") != password)
        fail("the passwords differ");
    try {
        apr::Database db(apr::DatabaseUrl::parse(parser.value(database)));
        apr::migrate(db);
        apr::Transaction tx(db);
        if (!apr::setOperatorPassword(db, operador, password))
            fail("no operator " + operador + " in the database");
        tx.commit();
    } catch (const apr::RpcError &e) {
        fail(e.message + " " + e.detail);
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }
    std::fprintf(stderr, "apr-server: password of %s set; his open sessions were ended\n", qPrintable(operador));
    return 0;
}

}

int main(int argc, char **argv)
{
    // Each database connection belongs to one thread, so SQLite need not
    // lock a connection around every call made on it.
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "passwd") == 0)
        return setPassword(app);
    QCoreApplication::setApplicationName("apr-server");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Application server of the activity-appropriation module: JSON-RPC 2.0 over TCP,\n"
        "one JSON object per line. The schema is created and migrated at start.");
    parser.addHelpOption();
    const QCommandLineOption listen("listen", "Address and port to listen on (PORT 0 picks a free port).",
                                    "HOST:PORT", "127.0.0.1:7010");
    const QCommandLineOption database("database",
                                      "sqlite:PATH (default) or postgresql://user:pass@host:port/dbname.",
                                      "URL", "sqlite:apr-server.db");
    const QCommandLineOption seed("seed", "Fill the database with a data set (only \"demo\").", "NAME");
    const QCommandLineOption maxLine("max-line", "Longest request line accepted, in bytes (default 8 MiB).",
                                     "BYTES", QString::number(8 * 1024 * 1024));
    const QCommandLineOption workers("workers", "Threads answering requests, each with its own database connection"
                                     " (default: the number of cores).", "N",
                                     QString::number(std::max(1, QThread::idealThreadCount())));
    const QCommandLineOption idleTimeout("idle-timeout", "Seconds after which a connection with nothing going on"
                                         " is closed (default 600).", "SECONDS", "600");
    const QCommandLineOption logLevel("log-level", "error (failed calls), info (also a summary per minute;"
                                      " the default) or debug (also every call).", "LEVEL", "info");
    const QCommandLineOption sessionIdle("session-idle", "Seconds after which an unused sign-in session expires"
                                         " (default 43200, 12 hours).", "SECONDS", "43200");
    const QCommandLineOption tlsCert("tls-cert", "Speak TLS with this certificate (PEM, the chain after it).", "FILE");
    const QCommandLineOption tlsKey("tls-key", "The certificate's private key (PEM, not encrypted).", "FILE");
    const QCommandLineOption signInThreads("sign-in-threads", "Threads checking passwords on sign-in, apart from the"
                                           " ones answering calls (default: half the cores, at least 1).", "N",
                                           QString::number(std::max(1, QThread::idealThreadCount() / 2)));
    const QCommandLineOption signInsPerAddress("sign-ins-per-address", "Sign-ins of one client address in progress"
                                               " at once; more are refused (default 8).", "N", "8");
    const QCommandLineOption insecureListen("insecure-listen", "Listen on an address other than loopback without"
                                            " TLS (passwords would cross the network in clear).");
    parser.addOptions({listen, database, seed, maxLine, workers, idleTimeout, logLevel, sessionIdle,
                       signInThreads, signInsPerAddress, insecureListen, tlsCert, tlsKey});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        fail("unexpected argument " + parser.positionalArguments().first() + " (see --help)");

    QHostAddress address;
    quint16 port = 0;
    if (!splitListen(parser.value(listen), address, port))
        fail("--listen expects HOST:PORT, got " + parser.value(listen));
    bool ok = false;
    const qint64 lineLimit = parser.value(maxLine).toLongLong(&ok);
    if (!ok || lineLimit < 64)
        fail("--max-line expects a number of bytes (64 or more)");
    apr::ServerOptions options;
    options.maxLine = lineLimit;
    options.workers = parser.value(workers).toInt(&ok);
    if (!ok || options.workers < 1 || options.workers > 256)
        fail("--workers expects a number from 1 to 256");
    const double idleSeconds = parser.value(idleTimeout).toDouble(&ok);
    if (!ok || idleSeconds <= 0)
        fail("--idle-timeout expects a number of seconds greater than 0");
    options.idleTimeoutMs = qint64(idleSeconds * 1000);
    options.ioThreads = std::clamp(QThread::idealThreadCount(), 1, 4);
    options.sessions.idleSeconds = parser.value(sessionIdle).toLongLong(&ok);
    if (!ok || options.sessions.idleSeconds < 1)
        fail("--session-idle expects a number of seconds greater than 0");
    options.signIns.threads = parser.value(signInThreads).toInt(&ok);
    if (!ok || options.signIns.threads < 1 || options.signIns.threads > 64)
        fail("--sign-in-threads expects a number from 1 to 64");
    options.signIns.perAddress = parser.value(signInsPerAddress).toInt(&ok);
    if (!ok || options.signIns.perAddress < 1 || options.signIns.perAddress > 10000)
        fail("--sign-ins-per-address expects a number from 1 to 10000");
    if (parser.isSet(tlsCert) != parser.isSet(tlsKey))
        fail("--tls-cert and --tls-key go together");
    if (parser.isSet(tlsCert)) {
        QString tlsError;
        options.createSocket = apr::tlsSocketFactory(parser.value(tlsCert), parser.value(tlsKey), tlsError);
        options.tls = true;
        if (!options.createSocket)
            fail(tlsError);
    }
    if (!address.isLoopback() && !parser.isSet(tlsCert) && !parser.isSet(insecureListen))
        fail("refusing to listen on " + parser.value(listen) + " without TLS: give --tls-cert and --tls-key,"
             " or --insecure-listen");
    apr::LogLevel level;
    if (!apr::parseLogLevel(parser.value(logLevel), level))
        fail("--log-level expects error, info or debug");
    if (parser.isSet(seed) && parser.value(seed) != "demo")
        fail("--seed knows only \"demo\"");

    apr::DatabaseUrl url;
    try {
        url = apr::DatabaseUrl::parse(parser.value(database));
        apr::Database db(url);
        apr::migrate(db);
        if (parser.isSet(seed))
            apr::seedDemo(db, osLogin());
    } catch (const apr::RpcError &e) {
        fail(e.message + " " + e.detail);
    } catch (const std::exception &e) {
        fail(QString::fromLocal8Bit(e.what()));
    }

    installShutdown(app);
    apr::CallLog log(level);
    apr::RpcServer server(url, options, log);
    if (!server.start(address, port))
        fail("cannot serve on " + parser.value(listen) + ": " + server.errorText());
    QTimer summary;
    QObject::connect(&summary, &QTimer::timeout, &app, [&log] { log.summarise(); });
    summary.start(60 * 1000);
    const QString shownHost = address.protocol() == QAbstractSocket::IPv6Protocol
                                  ? "[" + address.toString() + "]" : address.toString();
    std::printf("apr-server listening on %s:%u\n", qPrintable(shownHost), unsigned(server.serverPort()));
    std::fflush(stdout);
    const int rc = app.exec();
    std::fprintf(stderr, "apr-server: stopped\n");
    return rc;
}
