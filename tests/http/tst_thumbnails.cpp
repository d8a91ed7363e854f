// http/tst_thumbnails.cpp
//
// Which addresses are requested, which replies are accepted as pictures, the cache, and the end of the loader. The
// service has its own certificates and host names.

#include "http/ThumbnailLoader.h"
#include "localcloud/LocalCloud.h"
#include "support/Table.h"

#include <QtNetwork>

using localcloud::HttpRequest;
using localcloud::HttpResponse;

Q_DECLARE_METATYPE(HttpResponse)

namespace {

const QString kHost = QStringLiteral("gallery.example");

/// Serves pictures under the names that the tests use.
class PictureService : public localcloud::CloudService
{
public:
    PictureService()
    {
        const auto answer = [this](HttpRequest &request, HttpResponse &response) {
            response = answers.value(request.path, answers.value("*"));
        };
        localcloud::Route route;
        route.hosts = QStringList{kHost, "cdn." + kHost, "elsewhere.example", "othergallery.example"};
        route.match = localcloud::Route::Match::Prefix;
        route.methods = {"GET"};
        route.transport = localcloud::Route::Transport::Any;
        route.handler = answer;
        addRoute(route);
    }

    QHash<QByteArray, HttpResponse> answers; ///< by path; "*" answers all others
};

HttpResponse reply(const QByteArray &body, const QByteArray &type = "image/png")
{
    HttpResponse response;
    response.set(200, type, body);
    return response;
}

HttpResponse redirect(const QByteArray &target, int status = 302)
{
    HttpResponse response;
    response.set(status, "text/plain", "moved");
    response.setHeader("Location", target);
    return response;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QBuffer buffer;
    image.save(&buffer, format);
    return buffer.data();
}

QByteArray picture(int width, int height, const char *format = "png")
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return encoded(image, format);
}

ThumbnailSource source(const QString &address)
{
    return {QUrl(address), kHost};
}

} // namespace

/// Each test starts with a loader whose requests do not time out, and a service that answers with a small picture.
class TestThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        auto service = std::make_unique<PictureService>();
        m_answers = &service->answers;
        m_cloud.addService(std::move(service));
        QVERIFY(m_cloud.start());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", m_cloud.port()));
    }

    void init()
    {
        m_loader.reset();
        QVERIFY(QTest::qWaitFor([&] { return openConnections() == 0; }, 30000));
        trust({m_cloud.caCertificate()});
        m_answers->clear();
        m_answers->insert("*", reply(picture(2, 2)));
        m_cloud.clearRequests();
        useLoader(60000);
    }

    void onlyAddressesOfTheHostAreRequested_data()
    {
        // The address in the reply of the service, and the address of the request, which is empty for none.
        const QString host = "https://gallery.example/";
        addRows({{"subdomain", "https://a.b.gallery.example/a.png", "https://a.b.gallery.example/a.png"},
                 {"relative path", "a b.png", host + "a%20b.png"},
                 {"user and password", "https://u:p@gallery.example/a.png#x", host + "a.png"},
                 {"http", "http://gallery.example/a.png", ""},
                 {"host as a prefix", "https://gallery.example.elsewhere.example/a.png", ""},
                 {"host as a suffix", "https://othergallery.example/a.png", ""},
                 {"host as the user", "https://gallery.example@elsewhere.example/a.png", ""},
                 {"4097 bytes", host + QString(4073, 'x'), ""}});
    }

    void onlyAddressesOfTheHostAreRequested()
    {
        const auto [title, address, expected] = currentRow<3>();
        QCOMPARE(source(address).httpsAddress().toString(QUrl::FullyEncoded), expected);
        QCOMPARE((ThumbnailSource{QUrl(address), QString()}).httpsAddress(), QUrl());
    }

    void picturesAreScaledToTheSide()
    {
        m_answers->insert("/wide", reply(picture(128, 64, "jpeg"), "text/html")); // the type does not count
        m_answers->insert("/largest", reply(picture(4096, 4096)));
        m_loader->setSide(72);
        m_loader->load({source("/wide"), source("/largest")});
        QVERIFY(waitForLoaded(2));
        QCOMPARE(m_loader->find(source("/wide")).size(), QSize(72, 36));
        const QImage largest = m_loader->find(source("/largest"));
        QCOMPARE(largest.size(), QSize(72, 72));
        QCOMPARE(largest.pixelColor(36, 36), QColor(Qt::red));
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
        HttpResponse cutOff = reply(jpeg);
        cutOff.cutAfter = jpeg.size() - 1;

        QTest::newRow("SVG") << reply("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>");
        QTest::newRow("PNG without its end") << reply(png.left(png.size() / 2));
        QTest::newRow("PNG of 69 MiB") << reply(encoded(deep, "png"));
        QTest::newRow("GIF of 3.6 gigapixels") << reply("GIF89a" + QByteArray::fromHex("60ea60ea800000ff00000000ff2c"
                                                                                       "0000000060ea60ea000202440100"));
        QTest::newRow("JPEG with 65 scans") << reply(jpeg.left(2) + scansInComment + jpeg.mid(2));
        QTest::newRow("larger than 512 KiB") << reply(png + QByteArray(512 * 1024, 'x'));
        QTest::newRow("cut off") << cutOff;
        QTest::newRow("redirect to another host") << redirect("https://elsewhere.example/good");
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
        m_loader->load({source("/bad0"), source("/bad1"), source("/bad2"), source("/bad3"), source("/last")});
        QVERIFY(waitForLoaded(1)); // the last one waits until another has failed
        QCOMPARE(m_loaded, QStringList("/last"));
        QVERIFY(!requests().contains("/good"));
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

    void requestsEndAfterTheirTimeout()
    {
        useLoader(400);
        HttpResponse hanging;
        hanging.hang = true;
        m_answers->insert("/a0", redirect("/a1"));
        for (const char *path : {"/a1", "/a2", "/a3"})
            m_answers->insert(path, hanging);
        m_loader->load({source("/a0"), source("/a1"), source("/a2"), source("/a3"), source("/b")});
        QVERIFY(waitForLoaded(1));
    }

    void cachedPicturesAreNotRequestedAgain()
    {
        m_loader->load({source("/a"), source("https://gallery.example/a")});
        QVERIFY(waitForLoaded(1));
        m_loader->reset();
        m_loader->load({source("/a"), source("/b")});
        QVERIFY(waitForLoaded(2));
        QCOMPARE(requests(), QStringList({"/a", "/b"}));
    }

    void destructionDuringDecodingEmitsNothing()
    {
        m_answers->insert("*", reply(picture(4096, 4096)));
        m_loader->load({source("/a"), source("/b"), source("/c"), source("/d")});
        QVERIFY(waitForLoaded(1));
        m_loader.reset();
        QTest::qWait(100);
        QCOMPARE(m_loaded.size(), 1);
    }

private:
    static void trust(const QList<QSslCertificate> &authorities)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void useLoader(int timeoutMs)
    {
        m_loader = std::make_unique<ThumbnailLoader>(timeoutMs);
        m_loaded.clear();
        connect(m_loader.get(), &ThumbnailLoader::loaded, this,
                [this](const QUrl &address) { m_loaded << address.path(); });
    }

    bool waitForLoaded(int count)
    {
        return QTest::qWaitFor([&] { return m_loaded.size() >= count; }, 30000);
    }

    /// The paths of the requests, in the order of their arrival.
    QStringList requests() const
    {
        QStringList paths;
        for (const RequestRecord &record : m_cloud.requests())
            paths << QUrl(record.target).path();
        return paths;
    }

    int openConnections() const { return m_cloud.findChildren<localcloud::HttpConnection *>().size(); }

    LocalCloud m_cloud;
    QHash<QByteArray, HttpResponse> *m_answers = nullptr;
    std::unique_ptr<ThumbnailLoader> m_loader;
    QStringList m_loaded; ///< paths, in the order of the signals
};

QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
