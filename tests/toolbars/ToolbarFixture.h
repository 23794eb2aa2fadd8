/*
 * Gives a test its own SQLite layout file and lets it write and read rows without going through
 * the toolbar code. The SQL helpers all pass through withDb, which opens a connection for one call
 * and closes it again, so none is left open while a toolbar works on the file. SQL that fails is
 * reported to the running test. The file lives as long as its LayoutFile object, since the
 * temporary folder is deleted with it.
 */
#pragma once

// Helpers shared by the toolbar tests: a scratch copy of the shipped
// "Toolbars.Mdb" and direct SQL on it.

#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace toolbartest {

inline QString ShippedScript() { return QStringLiteral(ORV_SOURCE_DIR "/data/toolbars.sql"); }

// A fresh "Toolbars.Mdb" from the shipped script in a temporary folder.
class LayoutFile {
public:
    // With emptyTables the schema stays and the rows go, so the test alone decides which IDs and
    // keys exist.
    explicit LayoutFile(bool emptyTables = false) {
        testsupport::MakeDatabase(ShippedScript(), path());
        if (emptyTables) {
            exec(QStringLiteral("DELETE FROM TV_ToolBars"));
            exec(QStringLiteral("DELETE FROM TV_ToolBarsButtons"));
            exec(QStringLiteral("DELETE FROM TV_Buttons"));
        }
    }
    QString folder() const { return m_dir.path(); }
    QString path() const { return m_dir.path() + QStringLiteral("/Toolbars.Mdb"); }

    void exec(const QString& sql, const QVariantList& binds = {}) const {
        withDb([&](QSqlDatabase& db) {
            QSqlQuery q(db);
            // An ASSERT here leaves only the lambda: the test is marked as failed but carries on
            // after exec returns.
            ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
            for (const QVariant& v : binds) q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        });
    }
    // Rows of a query, each as its column values joined by "|".
    QStringList rows(const QString& sql, const QVariantList& binds = {}) const {
        QStringList out;
        withDb([&](QSqlDatabase& db) {
            QSqlQuery q(db);
            q.prepare(sql);
            for (const QVariant& v : binds) q.addBindValue(v);
            if (!q.exec()) {
                ADD_FAILURE() << q.lastError().text().toStdString();
                return;
            }
            while (q.next()) {
                QStringList cols;
                // NULL is written as a word, so it can be told from an empty text.
                for (int i = 0; i < q.record().count(); ++i) cols << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
                out << cols.join(QLatin1Char('|'));
            }
        });
        return out;
    }
    // The height is a QVariant so that a test can store NULL by passing QVariant().
    void addToolbar(int id, const QString& key, const QString& caption, QVariant height = 400, bool visible = true) const {
        exec(QStringLiteral("INSERT INTO TV_ToolBars (ID, \"Key\", Caption, Height, Visible) VALUES (?, ?, ?, ?, ?)"),
             {id, key, caption, height, visible ? 1 : 0});
    }
    void addItem(int toolbarId, int order, const QString& key, int type, int top = 0, int left = 0, int width = 0,
                 int height = 0, const QVariant& tip = QVariant()) const {
        exec(QStringLiteral("INSERT INTO TV_ToolBarsButtons (ToolBarID, \"Order\", ButtonKey, ControlType, Top, \"Left\", "
                            "Width, Height, ToolTip) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {toolbarId, order, key, type, top, left, width, height, tip});
    }

private:
    template <class F>
    void withDb(F&& f) const {
        // Each lambda type passed in has its own counter, so exec and rows can arrive at the same
        // name. That works because a connection is removed before its call returns; calls must not
        // be nested.
        static int counter = 0;
        const QString name = QStringLiteral("toolbartest-%1").arg(++counter);
        {
            // The inner block destroys this handle before removeDatabase runs, as Qt requires;
            // otherwise the connection would still count as in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            if (!db.open()) {
                ADD_FAILURE() << "cannot open " << path().toStdString();
            } else {
                f(db);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }
    QTemporaryDir m_dir;
};

}  // namespace toolbartest
