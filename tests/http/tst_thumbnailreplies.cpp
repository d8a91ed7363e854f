// http/tst_thumbnailreplies.cpp
//
// Which addresses are requested and which replies are accepted as pictures.

#include "ThumbnailTest.h"

namespace {

/// A body of 1 GiB without a length.
HttpResponse endless()
{
    static QTemporaryFile file;
    HttpResponse response;
    if (file.open() && file.resize(1024 * 1024 * 1024))
        response.setFile(file.fileName());
    response.noLength = true;
    return response;
}

HttpResponse cut(const QByteArray &body, qint64 bytes)
{
    HttpResponse response = reply(body);
    response.cutAfter = bytes;
    return response;
}

/// A red pixel, and a blue one as the second frame.
QByteArray twoFrameGif()
{
    const QByteArray frame = QByteArray::fromHex("2c000000000100010000");
    return "GIF89a" + QByteArray::fromHex("01000100800000ff00000000ff") + frame + QByteArray::fromHex("0202440100") +
           frame + QByteArray::fromHex("02024c0100") + ";";
}

} // namespace

class TestThumbnailReplies : public ThumbnailTest
{
    Q_OBJECT

private slots:
    void onlyAddressesOfTheHostAreRequested_data()
    {
        // The address in the reply of the service, and the address of the request, which is empty for none.
        const QString host = "https://gallery.example/";
        addRows({{"host", host + "a.png", host + "a.png"},
                 {"upper case", "HTTPS://Gallery.EXAMPLE/A.png", host + "A.png"},
                 {"port", "https://gallery.example:8443/a.png", "https://gallery.example:8443/a.png"},
                 {"subdomain", "https://a.b.gallery.example/a.png", "https://a.b.gallery.example/a.png"},
                 {"absolute path", "/pictures/a.png?w=1", host + "pictures/a.png?w=1"},
                 {"relative path", "a b.png", host + "a%20b.png"},
                 {"without scheme", "//cdn.gallery.example/a.png", "https://cdn.gallery.example/a.png"},
                 {"user and password", "https://u:p@gallery.example/a.png#x", host + "a.png"},
                 {"empty", "", ""},
                 {"http", "http://gallery.example/a.png", ""},
                 {"other host", "https://elsewhere.example/a.png", ""},
                 {"host as a prefix", "https://gallery.example.elsewhere.example/a.png", ""},
                 {"host as a suffix", "https://othergallery.example/a.png", ""},
                 {"host as the user", "https://gallery.example@elsewhere.example/a.png", ""},
                 {"other host without scheme", "//elsewhere.example/a.png", ""},
                 {"file", "file:///etc/passwd", ""},
                 {"4096 bytes", host + QString(4072, 'x'), host + QString(4072, 'x')},
                 {"4097 bytes", host + QString(4073, 'x'), ""}});
    }

    void onlyAddressesOfTheHostAreRequested()
    {
        const auto [title, address, expected] = currentRow<3>();
        QCOMPARE(source(address).httpsAddress().toString(QUrl::FullyEncoded), expected);
        QCOMPARE((ThumbnailSource{QUrl(address), QString()}).httpsAddress(), QUrl());
    }

    void picturesAreScaledToTheSide_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("at scale 1.5") << picture(128, 128) << 72 << QSize(72, 72);
        QTest::newRow("wide JPEG") << picture(128, 64, "jpeg") << 48 << QSize(48, 24);
        QTest::newRow("first frame of a GIF") << twoFrameGif() << 48 << QSize(48, 48);
        QTest::newRow("small and high") << picture(12, 24) << 48 << QSize(24, 48);
        QTest::newRow("a line") << picture(4000, 1) << 48 << QSize(48, 1);
        QTest::newRow("largest") << picture(4096, 4096) << 48 << QSize(48, 48);
    }

    void picturesAreScaledToTheSide()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, side);
        m_answers->insert("/a", reply(file, "text/html")); // the type does not count
        m_loader->setSide(side);
        m_loader->load({source("/a")});
        QVERIFY(waitForLoaded(1));
        const QImage loaded = m_loader->find(source("/a"));
        QTEST(loaded.size(), "expected");
        const QColor centre = loaded.pixelColor(loaded.rect().center());
        QCOMPARE(centre.blue(), 0);
        QVERIFY2(centre.red() > 250, qPrintable(centre.name()));
    }

    void transparencyIsKept()
    {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        m_answers->insert("/a", reply(encoded(image, "png")));
        m_loader->load({source("/a")});
        QVERIFY(waitForLoaded(1));
        QCOMPARE(m_loader->find(source("/a")).pixelColor(0, 0).alpha(), 0);
    }

    void unusableRepliesAreRefused_data()
    {
        QTest::addColumn<HttpResponse>("answer");
        const QByteArray png = picture(64, 64);
        const QByteArray jpeg = picture(64, 64, "jpeg");
        // A comment of 130 bytes, so the file is valid without the limit.
        const QByteArray scansInComment = QByteArray::fromHex("fffe0082") + QByteArray("\xff\xda").repeated(64);
        QImage deep(3000, 3000, QImage::Format_RGBA64);
        deep.fill(Qt::red);
        HttpResponse missing = reply(png);
        missing.status = 404;
        HttpResponse compressed = reply(png);
        compressed.setHeader("Content-Encoding", "gzip");
        HttpResponse locked = reply(png);
        locked.status = 401;
        locked.setHeader("WWW-Authenticate", "Basic realm=\"x\"");

        QTest::newRow("404") << missing;
        QTest::newRow("401") << locked;
        QTest::newRow("content encoding") << compressed;
        QTest::newRow("0 bytes") << reply("");
        QTest::newRow("SVG") << reply("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>");
        QTest::newRow("first bytes of a PNG only") << reply(png.left(8));
        QTest::newRow("PNG without its end") << reply(png.left(png.size() / 2));
        QTest::newRow("too wide") << reply(picture(4097, 1));
        QTest::newRow("too high") << reply(picture(1, 4097));
        QTest::newRow("PNG of 69 MiB") << reply(encoded(deep, "png"));
        QTest::newRow("GIF of 3.6 gigapixels") << reply("GIF89a" + QByteArray::fromHex("60ea60ea800000ff00000000ff2c"
                                                                                       "0000000060ea60ea000202440100"));
        QTest::newRow("JPEG with 65 scans") << reply(jpeg.left(2) + scansInComment + jpeg.mid(2));
        QTest::newRow("larger than 512 KiB") << reply(png + QByteArray(512 * 1024, 'x'));
        QTest::newRow("endless") << endless();
        QTest::newRow("cut off") << cut(jpeg, jpeg.size() - 1);
        QTest::newRow("redirect to http") << redirect("http://gallery.example/good");
        QTest::newRow("redirect to another host") << redirect("https://elsewhere.example/good");
        QTest::newRow("redirect without a target") << redirect("");
        QTest::newRow("redirect to itself") << redirect("?again");
        QTest::newRow("fourth redirect") << redirect("/step1");
    }

    void unusableRepliesAreRefused()
    {
        QFETCH(HttpResponse, answer);
        for (const char *path : {"/bad0", "/bad1", "/bad2", "/bad3"})
            m_answers->insert(path, answer);
        m_answers->insert("/step1", redirect("/step2"));
        m_answers->insert("/step2", redirect("/step3"));
        m_answers->insert("/step3", redirect("/good"));
        std::vector<ThumbnailSource> all = sources("/bad", 4);
        all.push_back(source("/last"));
        m_loader->load(all);
        QVERIFY(waitForLoaded(1)); // the last one waits until another has failed
        QCOMPARE(m_loaded, QStringList("/last"));
        QVERIFY(!requests().contains("/good"));
    }

    void aCutReplyFailsOnlyItself()
    {
        const QByteArray png = picture(64, 64);
        for (const char *path : {"/a0", "/a2", "/a5"})
            m_answers->insert(path, cut(png, 10));
        m_loader->load(sources("/a", 12));
        QVERIFY(waitForLoaded(9));
        QCOMPARE(m_loaded.filter(QRegularExpression("^/a[025]$")), QStringList());
    }

    void redirectsWithinTheHostAreFollowed()
    {
        m_answers->insert("/a", redirect("/b", 301));
        m_answers->insert("/b", redirect("//cdn.gallery.example/c", 307));
        m_answers->insert("/c", redirect("d", 308));
        m_loader->load({source("/a")});
        QVERIFY(waitForLoaded(1));
        QCOMPARE(requests(), QStringList({"/a", "/b", "/c", "/d"}));
        QCOMPARE(m_cloud.requests().last().host, QString("cdn.gallery.example"));
        QVERIFY(!m_loader->find(source("/a")).isNull());
    }

    void anUnknownCertificateIsRefused()
    {
        trust({});
        useLoader(60000);
        m_loader->load({source("/a")});
        QVERIFY(QTest::qWaitFor([&] { return openConnections() > 0; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return openConnections() == 0; }, 30000));
        QCOMPARE(requests(), QStringList());
        QCOMPARE(m_loaded, QStringList());
    }

    void requestsCarryOnlyTheirOwnHeaders()
    {
        HttpResponse withCookie = reply(picture(2, 2));
        withCookie.setHeader("Set-Cookie", "id=1; Path=/; Secure");
        m_answers->insert("/a", withCookie);
        m_loader->load({source("/a")});
        QVERIFY(waitForLoaded(1));
        m_loader->load({source("https://user:password@gallery.example/b")});
        QVERIFY(waitForLoaded(2));
        for (const RequestRecord &record : m_cloud.requests()) {
            QStringList names;
            for (const auto &[name, value] : record.headers)
                names << name;
            names.sort();
            QCOMPARE(names, QStringList({"Accept-Encoding", "Accept-Language", "Connection", "Host", "User-Agent"}));
            QCOMPARE(record.header("Accept-Encoding"), QByteArray("identity"));
        }
    }
};

QTEST_MAIN(TestThumbnailReplies)
#include "tst_thumbnailreplies.moc"
