#include "database.h"
#include "rpcerror.h"
#include <QSqlError>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <stdexcept>

namespace apr {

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
    run(writing && !isPostgres() ? "BEGIN IMMEDIATE" : "BEGIN");
    m_inTransaction = true;
}

void Database::commit()
{
    // The transaction is over whether COMMIT succeeds or not; a failed one
    // is reported, never taken for success.
    m_inTransaction = false;
    QSqlQuery query(m_db);
    QString failure;
    if (!execute(query, "COMMIT", {}, failure)) {
        rollback();
        throw appError("Falha no acesso ao banco de dados.", failure + " [COMMIT]");
    }
}

void Database::rollback()
{
    m_inTransaction = false;
    QSqlQuery query(m_db);
    query.exec("ROLLBACK");
}

}
