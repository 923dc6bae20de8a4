#include "database.h"
#include "packet.h"
#include <QSqlDriver>
#include <sqlite3.h>
#include "rpcerror.h"
#include <QSqlError>
#include <QThread>
#include <QUrl>
#include <QFileInfo>
#include <QUuid>
#include <map>
#include <stdexcept>

namespace apr {

namespace {

std::shared_ptr<std::timed_mutex> writeTurnOf(const QString &path)
{
    static std::mutex registry;
    static std::map<QString, std::weak_ptr<std::timed_mutex>> turns;
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(registry);
    std::shared_ptr<std::timed_mutex> turn = turns[key].lock();
    if (!turn) {
        turn = std::make_shared<std::timed_mutex>();
        turns[key] = turn;
    }
    return turn;
}

}

DatabaseUrl DatabaseUrl::parse(const QString &text)
{
    DatabaseUrl url;
    if (text.startsWith("postgresql://") || text.startsWith("postgres://")) {
        const QUrl parsed(text);
        if (!parsed.isValid() || parsed.host().isEmpty() || parsed.path().size() < 2)
            throw std::invalid_argument("invalid PostgreSQL URL (postgresql://user:pass@host:port/dbname)");
        url.kind = Postgres;
        url.host = parsed.host();
        url.port = parsed.port(5432);
        url.user = parsed.userName();
        url.password = parsed.password();
        url.name = parsed.path().mid(1);
        return url;
    }
    url.path = text.startsWith("sqlite:") ? text.mid(7) : text;
    if (url.path.isEmpty())
        throw std::invalid_argument("empty SQLite path (sqlite:PATH)");
    return url;
}

QString DatabaseUrl::display() const
{
    if (kind == Sqlite)
        return "sqlite:" + path;
    return QString("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

Database::Database(const DatabaseUrl &url)
    : m_connection("apr-" + QUuid::createUuid().toString(QUuid::WithoutBraces)), m_url(url)
{
    if (url.kind == DatabaseUrl::Sqlite) {
        m_db = QSqlDatabase::addDatabase("QSQLITE", m_connection);
        m_db.setDatabaseName(url.path);
        m_db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
        m_writeTurn = writeTurnOf(url.path);
    } else {
        m_db = QSqlDatabase::addDatabase("QPSQL", m_connection);
        m_db.setHostName(url.host);
        m_db.setPort(url.port);
        m_db.setUserName(url.user);
        m_db.setPassword(url.password);
        m_db.setDatabaseName(url.name);
    }
    if (!m_db.isValid())
        throw std::runtime_error("database driver not available for " + url.display().toStdString());
    if (!m_db.open())
        throw std::runtime_error("cannot open " + url.display().toStdString() + ": "
                                 + m_db.lastError().text().toStdString());
    if (url.kind == DatabaseUrl::Sqlite) {
        useWriteAheadLog();
        run("PRAGMA synchronous=NORMAL");
    }
}

// Switching to WAL needs the file to itself and SQLite answers "locked" at
// once, without its busy handler, while another server opens the same file.
void Database::useWriteAheadLog()
{
    for (int attempt = 0;; ++attempt) {
        try {
            run("PRAGMA journal_mode=WAL");
            return;
        } catch (const RpcError &) {
            if (attempt == 100)
                throw;
            QThread::msleep(100);
        }
    }
}

Database::~Database()
{
    for (sqlite3_stmt *statement : std::as_const(m_sqliteStatements))
        sqlite3_finalize(statement);
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlQuery Database::statement(const QString &sql, bool &prepared)
{
    // Prepared statements are kept for the connection's life: parsing and
    // planning a ten-table join costs more than running it for a few rows.
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && !it->isActive()) {
        prepared = true;
        return *it;
    }
    prepared = false;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (it == m_statements.end() && m_statements.size() < 256 && query.prepare(sql)) {
        m_statements.insert(sql, query);
        prepared = true;
    }
    return query;
}

void Database::endCall()
{
    for (QSqlQuery &query : m_statements)
        query.finish();
}

QSqlQuery Database::run(const QString &sql, const QVariantList &binds)
{
    QString failure;
    if (!binds.isEmpty()) {
        bool prepared = false;
        QSqlQuery query = statement(sql, prepared);
        if (prepared && bindAndRun(query, binds, failure))
            return query;
    } else {
        QSqlQuery query(m_db);
        if (execute(query, sql, binds, failure))
            return query;
    }
    // A PostgreSQL server that restarted leaves the connection dead; outside a
    // transaction the statement can simply be tried again on a new one.
    if (isPostgres() && !m_inTransaction && !alive()) {
        m_statements.clear();
        m_db.close();
        if (m_db.open()) {
            QSqlQuery query(m_db);
            if (execute(query, sql, binds, failure))
                return query;
        }
    }
    if (failure.isEmpty()) {
        QSqlQuery query(m_db);
        if (execute(query, sql, binds, failure))
            return query;
    }
    throw appError("Falha no acesso ao banco de dados.", failure + " [" + sql + "]");
}

bool Database::bindAndRun(QSqlQuery &query, const QVariantList &binds, QString &failure)
{
    for (qsizetype i = 0; i < binds.size(); ++i)
        query.bindValue(int(i), binds[i]);
    if (query.exec())
        return true;
    failure = query.lastError().text();
    return false;
}

bool Database::alive()
{
    QSqlQuery probe(m_db);
    return probe.exec("SELECT 1");
}

bool Database::execute(QSqlQuery &query, const QString &sql, const QVariantList &binds, QString &failure)
{
    query.setForwardOnly(true);
    bool ok = false;
    // PostgreSQL prepares only data statements; the rest runs as plain text.
    if (binds.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (const QVariant &value : binds)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok)
        failure = query.lastError().text();
    return ok;
}

void Database::transaction(bool writing)
{
    if (writing && m_writeTurn) {
        // As long as SQLite's own busy timeout would wait.
        m_writing = std::unique_lock(*m_writeTurn, std::chrono::seconds(10));
        if (!m_writing.owns_lock())
            throw appError("Falha no acesso ao banco de dados.", "database is locked [BEGIN IMMEDIATE]");
    }
    try {
        if (isPostgres())
            run("BEGIN");
        else
            control(writing ? "BEGIN IMMEDIATE" : "BEGIN");
    } catch (...) {
        releaseWriteTurn();
        throw;
    }
    m_inTransaction = true;
}

void Database::releaseWriteTurn()
{
    if (m_writing.owns_lock())
        m_writing.unlock();
}

// BEGIN, COMMIT and ROLLBACK on SQLite, on statements kept like the others.
void Database::control(const char *sql)
{
    QString failure;
    sqlite3_stmt *statement = sqliteStatement(QString::fromLatin1(sql), failure);
    if (statement) {
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            failure = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
        sqlite3_reset(statement);
    }
    if (!failure.isEmpty())
        throw appError("Falha no acesso ao banco de dados.", failure + " [" + sql + "]");
}

void Database::commit()
{
    // The transaction is over whether COMMIT succeeds or not; a failed one
    // is reported, never taken for success.
    m_inTransaction = false;
    try {
        if (isPostgres()) {
            QSqlQuery query(m_db);
            QString failure;
            if (!execute(query, "COMMIT", {}, failure))
                throw appError("Falha no acesso ao banco de dados.", failure + " [COMMIT]");
        } else {
            control("COMMIT");
        }
    } catch (...) {
        rollback();
        throw;
    }
    releaseWriteTurn();
}

void Database::rollback()
{
    m_inTransaction = false;
    if (isPostgres()) {
        QSqlQuery query(m_db);
        query.exec("ROLLBACK");
    } else {
        try {
            control("ROLLBACK");
        } catch (const RpcError &) {
            // nothing was open
        }
    }
    releaseWriteTurn();
}

sqlite3_stmt *Database::sqliteStatement(const QString &sql, QString &error)
{
    if (sqlite3_stmt *kept = m_sqliteStatements.value(sql))
        return kept;
    const QVariant handle = m_db.driver()->handle();
    if (isPostgres() || !handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        error = "not an SQLite connection";
        return nullptr;
    }
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    // Filters combine into a few dozen texts at most; past that, start
    // again, keeping those that are being read now.
    if (m_sqliteStatements.size() >= 128) {
        for (auto it = m_sqliteStatements.begin(); it != m_sqliteStatements.end();) {
            if (sqlite3_stmt_busy(*it)) {
                ++it;
            } else {
                sqlite3_finalize(*it);
                it = m_sqliteStatements.erase(it);
            }
        }
    }
    m_sqliteStatements.insert(sql, statement);
    return statement;
}

SqliteRows::SqliteRows(Database &db, const QString &sql, const QVariantList &binds) : m_sql(sql)
{
    QString error;
    m_statement = db.sqliteStatement(sql, error);
    if (!m_statement)
        throw appError("Falha no acesso ao banco de dados.", error + " [" + sql + "]");
    m_db = sqlite3_db_handle(m_statement);
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant &value = binds[i];
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_statement, i + 1);
        } else {
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text(m_statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            fail("bind");
    }
}

SqliteRows::~SqliteRows()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void SqliteRows::fail(const char *what) const
{
    throw appError("Falha no acesso ao banco de dados.",
                   QString("%1: %2 (%3)").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql.left(200)));
}

bool SqliteRows::next()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail("step");
    return false;
}

int SqliteRows::columnIndex(const QString &name) const
{
    for (int i = 0; i < sqlite3_column_count(m_statement); ++i)
        if (name.compare(QString::fromUtf8(sqlite3_column_name(m_statement, i)), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Cell SqliteRows::cell(int column) const
{
    Cell cell;
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        cell.kind = Cell::Integer;
        cell.integer = sqlite3_column_int64(m_statement, column);
        break;
    case SQLITE_FLOAT:
        cell.kind = Cell::Real;
        cell.real = sqlite3_column_double(m_statement, column);
        break;
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        cell.kind = Cell::Text;
        cell.text = QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
    }
    }
    return cell;
}

}
