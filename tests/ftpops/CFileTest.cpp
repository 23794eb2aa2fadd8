// The remote file tree: children made by Add, found by key, position or path.

#include "RuntimeError.h"
#include "cFile.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<cFile> Root(const QString& key) {
    auto root = std::make_shared<cFile>();
    root->Name = root->Key = key;
    root->FileType = 2;
    return root;
}

// Adds a child with an explicit key at the end.
std::shared_ptr<cFile> AddAt(cFile& parent, const QString& name, int type, QString key) {
    std::int32_t index = 0;
    return parent.Add(name, type, key, index);
}

std::vector<QString> KeysOf(const cFile& f) {
    std::vector<QString> out;
    for (const auto& c : f.SubFiles.Items()) out.push_back(c->Key);
    return out;
}

}  // namespace

TEST(CFile, AddFillsTheEntryAndWritesKeyAndIndexBack) {
    auto root = Root(QStringLiteral("/pub"));
    EXPECT_EQ(root->SEPERATOR, QStringLiteral("/"));
    EXPECT_EQ(root->Item(1), nullptr);  // no children yet
    EXPECT_EQ(root->Item(QStringLiteral("/pub/a")), nullptr);

    QString key;
    std::int32_t index = 0;
    auto a = root->Add(QStringLiteral("a b #1.txt"), 1, key, index);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(key, QStringLiteral("/pub/a b #1.txt"));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(a->Name, QStringLiteral("a b #1.txt"));
    EXPECT_EQ(a->Key, key);
    EXPECT_EQ(a->Index, 1);
    EXPECT_EQ(a->FileType, 1);
    EXPECT_EQ(a->Parent.lock(), root);
    EXPECT_TRUE(root->Parent.expired());

    // A given key and position are kept as they are.
    key = QStringLiteral("/pub\\sub");
    index = 2;
    auto sub = root->Add(QStringLiteral("sub"), 2, key, index);
    EXPECT_EQ(key, QStringLiteral("/pub\\sub"));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(sub->Key, QStringLiteral("/pub\\sub"));
    EXPECT_EQ(root->SubFiles.Count(), 2);

    // The child refers to its parent weakly: a released tree goes away.
    std::weak_ptr<cFile> gone = root;
    root.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(a->Parent.expired());
}

TEST(CFile, AddPlacesAChildAfterTheOneBeforeItsPosition) {
    auto root = Root(QStringLiteral("/"));
    AddAt(*root, QStringLiteral("x"), 1, QStringLiteral("/x"));
    AddAt(*root, QStringLiteral("z"), 1, QStringLiteral("/z"));
    struct Case {
        const char* key;
        std::int32_t index;
    } cases[] = {{"/y", 2}, {"/w", 1}, {"/end", 5}};
    for (const Case& c : cases) {
        QString key = QString::fromLatin1(c.key);
        std::int32_t index = c.index;
        auto e = root->Add(key.mid(1), 1, key, index);
        EXPECT_EQ(e->Index, c.index);
    }
    EXPECT_EQ(KeysOf(*root), (std::vector<QString>{"/w", "/x", "/y", "/z", "/end"}));
    EXPECT_EQ(root->Item(3)->Key, QStringLiteral("/y"));
}

TEST(CFile, AddRaisesForAKeyInUseOrAPositionOutOfRange) {
    auto root = Root(QStringLiteral("/d"));
    AddAt(*root, QStringLiteral("a"), 1, QString());

    QString key = QStringLiteral("/d/a");
    std::int32_t index = 0;
    try {
        root->Add(QStringLiteral("a"), 1, key, index);
        FAIL() << "a key in use was accepted";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.Number(), 457);
    }
    for (std::int32_t bad : {3, 7, -1}) {
        SCOPED_TRACE(bad);
        QString k = QStringLiteral("/d/new");
        std::int32_t i = bad;
        try {
            root->Add(QStringLiteral("new"), 1, k, i);
            FAIL() << "position accepted";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.Number(), 9);
        }
    }
    // A first child can only go to position 1.
    auto empty = Root(QStringLiteral("/e"));
    QString k;
    std::int32_t i = 2;
    EXPECT_THROW(empty->Add(QStringLiteral("n"), 1, k, i), RuntimeError);
    EXPECT_EQ(root->SubFiles.Count(), 1);
}

TEST(CFile, KeysCompareWithLetterCase) {
    auto root = Root(QStringLiteral("/docs"));
    auto upper = AddAt(*root, QStringLiteral("README"), 1, QString());
    auto lower = AddAt(*root, QStringLiteral("readme"), 1, QString());  // the same folder holds both
    EXPECT_EQ(root->Item(QStringLiteral("/docs/README")), upper);
    EXPECT_EQ(root->Item(QStringLiteral("/docs/readme")), lower);
    // A key in another case is taken as a path: its first step finds nothing.
    EXPECT_EQ(root->Item(QStringLiteral("/docs/ReadMe")), root);
    EXPECT_EQ(root->Item(QStringLiteral("/DOCS/readme")), nullptr);  // not below this entry
}

TEST(CFile, ItemByPosition) {
    auto root = Root(QStringLiteral("/"));
    auto only = AddAt(*root, QStringLiteral("only"), 1, QStringLiteral("/only"));
    EXPECT_EQ(root->Item(1), only);
    EXPECT_EQ(root->Item(1.0), only);
    EXPECT_EQ(root->Item(2), nullptr);
    EXPECT_EQ(root->Item(0), nullptr);
    EXPECT_EQ(root->Item(-1), nullptr);
    EXPECT_EQ(root->Item(QVariant()), nullptr);
    EXPECT_EQ(root->Item(QStringLiteral("1")), root);  // a text is a key or a path, never a position
}

TEST(CFile, ItemWalksPathsOfAnyDepth) {
    // The tree as the main window builds it: keys made of the folder's key,
    // the separator (left out after a key that ends with it) and the name.
    for (const QString& top : {QStringLiteral("/"), QStringLiteral("/home/mailer"), QStringLiteral("/srv/")}) {
        SCOPED_TRACE(top.toStdString());
        auto root = Root(top);
        auto join = [](const QString& folder, const QString& name) {
            return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
        };
        std::shared_ptr<cFile> folder = root;
        std::vector<std::shared_ptr<cFile>> chain;
        for (int depth = 1; depth <= 6; ++depth) {
            AddAt(*folder, QStringLiteral("file %1.txt").arg(depth), 1, join(folder->Key, QStringLiteral("file %1.txt").arg(depth)));
            folder = AddAt(*folder, QStringLiteral("dir #%1").arg(depth), 2, join(folder->Key, QStringLiteral("dir #%1").arg(depth)));
            chain.push_back(folder);
        }
        // Every folder and every file, found from the root by its full path.
        for (size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(root->Item(chain[i]->Key), chain[i]) << chain[i]->Key.toStdString();
            EXPECT_EQ(root->Item(chain[i]->Key + QLatin1Char('/')), chain[i]);
            const QString file = join(chain[i]->Key, QStringLiteral("file %1.txt").arg(i + 2));
            if (i + 1 < chain.size()) {
                EXPECT_EQ(root->Item(file)->Key, file);
            }
        }
        // A file two levels down: its entry when its folder holds it, the folder's otherwise.
        const QString known = join(chain[1]->Key, QStringLiteral("file 3.txt"));
        const QString unknown = join(chain[1]->Key, QStringLiteral("not listed.txt"));
        EXPECT_EQ(root->Item(known)->Name, QStringLiteral("file 3.txt"));
        EXPECT_EQ(root->Item(unknown), chain[1]);
        // A path whose first step is unknown ends at the root; one outside it gives nothing.
        EXPECT_EQ(root->Item(join(root->Key, QStringLiteral("elsewhere/dir #1"))), root);
        if (top != QStringLiteral("/")) {
            EXPECT_EQ(root->Item(QStringLiteral("/other/place")), nullptr);
        }
        // A walk can start below the root too.
        EXPECT_EQ(chain[2]->Item(chain[5]->Key), chain[5]);
    }
}

TEST(CFile, ItemAppendsTheRootsSeparator) {
    // A tree whose separator is not "/": the walk still splits at "/".
    auto root = Root(QStringLiteral("/r"));
    root->SEPERATOR = QStringLiteral("\\");
    auto d = AddAt(*root, QStringLiteral("d"), 2, QStringLiteral("/r/d"));
    auto f = AddAt(*d, QStringLiteral("f"), 1, QStringLiteral("/r/d/f"));
    EXPECT_EQ(root->Item(QStringLiteral("/r/d/f")), d);  // "f\" holds no "/" after "d"
    EXPECT_EQ(root->Item(QStringLiteral("/r/d/f/")), f);
}

TEST(CFile, FindReturnsOnlyTheEntryWithThatKey) {
    auto root = Root(QStringLiteral("/pub/"));
    auto a = AddAt(*root, QStringLiteral("a"), 2, QStringLiteral("/pub/a"));
    auto readme = AddAt(*root, QStringLiteral("README"), 1, QStringLiteral("/pub/README"));
    auto deep = AddAt(*a, QStringLiteral("b.txt"), 1, QStringLiteral("/pub/a/b.txt"));
    auto odd = AddAt(*a, QStringLiteral("x"), 1, QStringLiteral("elsewhere"));  // a key outside the path scheme

    EXPECT_EQ(root->Find(QStringLiteral("/pub/")), root);
    EXPECT_EQ(root->Find(QStringLiteral("/pub/a")), a);
    EXPECT_EQ(root->Find(QStringLiteral("/pub/a/b.txt")), deep);
    EXPECT_EQ(root->Find(QStringLiteral("elsewhere")), odd);
    EXPECT_EQ(a->Find(QStringLiteral("/pub/a/b.txt")), deep);
    // Unknown keys, other letter case, the renamed file: nothing, never the folder
    // that holds them (Item's walk stops at the parent).
    for (const char* key : {"/pub/a/gone.txt", "/pub/readme", "/pub//a", "/pub", ""})
        EXPECT_EQ(root->Find(QString::fromUtf8(key)), nullptr) << key;
    EXPECT_EQ(root->Item(QStringLiteral("/pub/a/gone.txt")), a);
    EXPECT_EQ(a->Find(QStringLiteral("/pub/README")), nullptr);  // outside the subtree
    EXPECT_EQ(readme->Find(QStringLiteral("/pub/README")), readme);

    // Sizes past 32 bits are kept.
    deep->Size = Q_INT64_C(3) << 32;
    EXPECT_EQ(root->Find(QStringLiteral("/pub/a/b.txt"))->Size, Q_INT64_C(12884901888));
}
