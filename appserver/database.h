#pragma once
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace apr {

struct Cell;

// Where the data lives: "sqlite:PATH" (a bare path is taken as SQLite too) or
// "postgresql://user:pass@host:port/dbname".
struct DatabaseUrl {
    enum Kind { Sqlite, Postgres } kind = Sqlite;
    QString path;      // SQLite file
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString name;

    static DatabaseUrl parse(const QString &url); // throws std::invalid_argument
    QString display() const;                       // without the password
};

// One open connection; every statement goes through run(), which throws an
// application error carrying the driver's text when it fails.
class Database {
public:
    explicit Database(const DatabaseUrl &url);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool isPostgres() const { return m_url.kind == DatabaseUrl::Postgres; }
    QSqlDatabase &handle() { return m_db; }

    QSqlQuery run(const QString &sql, const QVariantList &binds = {});
    // A writing transaction takes SQLite's write lock at its start, so that
    // it waits its turn (busy timeout) instead of failing at its first write.
    void transaction(bool writing = true);
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Releases the results of the call that ended, so its statements can run again.
    void endCall();
    // A statement prepared on SQLite's own interface, kept for the
    // connection's life like the others (one SqliteRows uses it at a time);
    // null with `error` when it fails.
    sqlite3_stmt *sqliteStatement(const QString &sql, QString &error);

private:
    void useWriteAheadLog();
    void releaseWriteTurn();
    void control(const char *sql);
    QSqlQuery statement(const QString &sql, bool &prepared);
    bool bindAndRun(QSqlQuery &query, const QVariantList &binds, QString &failure);
    bool alive();
    bool execute(QSqlQuery &query, const QString &sql, const QVariantList &binds, QString &failure);

    QString m_connection;
    DatabaseUrl m_url;
    QSqlDatabase m_db;
    bool m_inTransaction = false;
    QHash<QString, QSqlQuery> m_statements;
    QHash<QString, sqlite3_stmt *> m_sqliteStatements;
    // The writers of one SQLite file in this process take turns here, so
    // that SQLite's busy handler (which sleeps for milliseconds at a time)
    // is only met by writers of other processes.
    std::shared_ptr<std::timed_mutex> m_writeTurn;
    std::unique_lock<std::timed_mutex> m_writing;
};

// A query run on SQLite's own interface, for large results: the Qt driver
// turns every text into UTF-16 and a variant, which costs more than the
// query. Throws like Database::run(). SQLite connections only.
class SqliteRows {
public:
    SqliteRows(Database &db, const QString &sql, const QVariantList &binds);
    ~SqliteRows();
    SqliteRows(const SqliteRows &) = delete;
    SqliteRows &operator=(const SqliteRows &) = delete;

    bool next();
    int columnIndex(const QString &name) const; // -1 when there is none
    Cell cell(int column) const;

private:
    [[noreturn]] void fail(const char *what) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
};

// Commits on commit(), rolls back when left otherwise.
class Transaction {
public:
    explicit Transaction(Database &db, bool writing = true) : m_db(db) { m_db.transaction(writing); }
    ~Transaction() { if (!m_done) m_db.rollback(); }
    void commit() { m_db.commit(); m_done = true; }
private:
    Database &m_db;
    bool m_done = false;
};

}
