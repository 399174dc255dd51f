#include <QtTest>

#include "S3Signer.h"

using BVK_AWS::S3Signer;

Q_DECLARE_METATYPE(S3Signer::Query)
Q_DECLARE_METATYPE(S3Signer::Headers)

namespace {

const QString kSuiteKey = QStringLiteral("AKIDEXAMPLE");
const QString kSuiteSecret = QStringLiteral("wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY");
const QString kS3Key = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
const QString kS3Secret = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
const QByteArray kSuiteToken =
    "AQoDYXdzEPT//////////wEXAMPLEtc764bNrC9SAPBSM22wDOk4x4HIZ8j4FZTwdQWLWsKWHGBuFqwAeMicRXmxfpSPfIeoIYRqTflfKD8Y"
    "UuwthAx7mSEI/qkPpKPi/kMcGdQrmGdeehM4IC1NtBmUpp2wUE8phUZampKsburEDy0KPkyQDYwT7WZ0wq5VSXDvp75YU9HFvlRd8Tx6q6f"
    "E8YQcHNVXAkiY9q6d+xo0rKwT38xVqr7ZD0u0iPPkUL64lIZbqBAz+scqKmlzm8FDrypNC9Yjc8fPOLn9FX9KSYvKTr4rvx3iSIlTJabIQw"
    "j2ICCR/oLxBA==";

QDateTime at(const char *stamp)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

class TestS3Signer : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
    void canonicalQuery_data();
    void canonicalQuery();
};

// Each row is a request of AWS's published signing examples with the signature
// AWS published for it; the generic suite signs for service "service", the S3
// examples for "s3" with their own key pair.
void TestS3Signer::publishedVectors_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<S3Signer::Query>("query");
    QTest::addColumn<S3Signer::Headers>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("signedHeaders");
    QTest::addColumn<QByteArray>("signature");

    const QDateTime suite = at("20150830T123600Z");
    const S3Signer::Headers base{{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}};
    const QByteArray plain = "host;x-amz-date";
    auto row = [&](const char *name, const QByteArray &method, const QString &path, const S3Signer::Query &query,
                   const S3Signer::Headers &extra, const QByteArray &body, const QByteArray &names,
                   const QByteArray &sig) {
        QTest::newRow(name) << kSuiteKey << kSuiteSecret << QStringLiteral("service") << suite << method << path
                            << query << (base + extra) << body << names << sig;
    };
    row("get-vanilla", "GET", "/", {}, {}, {}, plain,
        "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
    row("post-vanilla", "POST", "/", {}, {}, {}, plain,
        "5da7c1a2acd57cee7505fc6676e4e544621c30862966e37dddb68e92efbe5d6b");
    row("get-vanilla-query-order-key-case: parameters sorted", "GET", "/",
        {{"Param2", "value2"}, {"Param1", "value1"}}, {}, {}, plain,
        "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500");
    row("get-vanilla-query-order-encoded: sorted after encoding", "GET", "/",
        {{"Param-3", "Value3"}, {"Param", "Value2"}, {QString(QChar(0x1234)), "Value1"}}, {}, {}, plain,
        "371d3713e185cc334048618a97f809c9ffe339c62934c032af5a0e595648fcac");
    row("get-vanilla-utf8-query", "GET", "/", {{QString(QChar(0x1234)), "bar"}}, {}, {}, plain,
        "2cdec8eed098649ff3a119c94853b13c643bcf08f8b0a1d91e12c9027818dd04");
    row("post-vanilla-query", "POST", "/", {{"Param1", "value1"}}, {}, {}, plain,
        "28038455d6de14eafc1f9222cf5aa6f1a96197d7deb8263271d420d138af7f11");
    row("get-utf8: path bytes percent-encoded", "GET", QStringLiteral("/") + QChar(0x1234), {}, {}, {}, plain,
        "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85");
    row("get-space: blank as %20", "GET", "/example space/", {}, {}, {}, plain,
        "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741");
    row("get-unreserved: nothing encoded", "GET",
        "/-._~0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", {}, {}, {}, plain,
        "07ef7494c76fa4850883e2b006601f940f8a34d404d0cfa977f52a65bbf5f24f");
    row("get-header-value-trim: outer blanks dropped, inner ones folded", "GET", "/", {},
        {{"My-Header1", " value1"}, {"My-Header2", "\"a   b   c\""}}, {}, "host;my-header1;my-header2;x-amz-date",
        "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736");
    row("post-x-www-form-urlencoded: body hashed", "POST", "/", {},
        {{"Content-Type", "application/x-www-form-urlencoded"}}, "Param1=value1", "content-type;host;x-amz-date",
        "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a");
    row("post-sts-header-before: session token signed", "POST", "/", {}, {{"X-Amz-Security-Token", kSuiteToken}}, {},
        "host;x-amz-date;x-amz-security-token", "85d96828115b5dc0cfc3bd16ad9e210dd772bbebba041836c64533a82be05ead");

    const QDateTime may = at("20130524T000000Z");
    const QByteArray empty = S3Signer::emptyPayloadHash();
    const S3Signer::Headers s3base{{"Host", "examplebucket.s3.amazonaws.com"}, {"x-amz-date", "20130524T000000Z"}};
    auto s3row = [&](const char *name, const QByteArray &method, const QString &path, const S3Signer::Query &query,
                     const S3Signer::Headers &extra, const QByteArray &body, const QByteArray &names,
                     const QByteArray &sig) {
        const QByteArray hash = body.isEmpty() ? empty : S3Signer::sha256Hex(body);
        QTest::newRow(name) << kS3Key << kS3Secret << QStringLiteral("s3") << may << method << path << query
                            << (s3base + extra + S3Signer::Headers{{"x-amz-content-sha256", hash}}) << body << names
                            << sig;
    };
    s3row("S3 GET object with range", "GET", "/test.txt", {}, {{"Range", "bytes=0-9"}}, {},
          "host;range;x-amz-content-sha256;x-amz-date",
          "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
    s3row("S3 PUT object: dollar in key encoded", "PUT", "/test$file.text", {},
          {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
          "Welcome to Amazon S3.", "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
          "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
    s3row("S3 GET bucket lifecycle: empty value written name=", "GET", "/", {{"lifecycle", QString()}}, {}, {},
          "host;x-amz-content-sha256;x-amz-date", "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543");
    s3row("S3 list objects: query sorted", "GET", "/", {{"prefix", "J"}, {"max-keys", "2"}}, {}, {},
          "host;x-amz-content-sha256;x-amz-date", "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");
}

void TestS3Signer::publishedVectors()
{
    QFETCH(QString, access);
    QFETCH(QString, secret);
    QFETCH(QString, service);
    QFETCH(QDateTime, when);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(S3Signer::Query, query);
    QFETCH(S3Signer::Headers, headers);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, signedHeaders);
    QFETCH(QByteArray, signature);

    const S3Signer signer(access, secret, QStringLiteral("us-east-1"), service);
    S3Signer::Request request{method, path, query, headers, S3Signer::sha256Hex(body)};
    QCOMPARE(signer.signature(request, when), signature);
    const QByteArray expected = "AWS4-HMAC-SHA256 Credential=" + access.toUtf8() + '/' + S3Signer::amzDate(when).left(8)
                                + "/us-east-1/" + service.toUtf8() + "/aws4_request, SignedHeaders=" + signedHeaders
                                + ", Signature=" + signature;
    QCOMPARE(signer.authorization(request, when), expected);
}

void TestS3Signer::canonicalQuery_data()
{
    QTest::addColumn<S3Signer::Query>("query");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("sorted by name, upper case first")
        << S3Signer::Query{{"uploadId", "x"}, {"partNumber", "2"}, {"Zeta", "1"}}
        << QByteArray("Zeta=1&partNumber=2&uploadId=x");
    QTest::newRow("reserved characters and percent in value, upper-case hex")
        << S3Signer::Query{{"prefix", "dir/a b+c=d&e~50%"}} << QByteArray("prefix=dir%2Fa%20b%2Bc%3Dd%26e~50%25");
}

void TestS3Signer::canonicalQuery()
{
    QFETCH(S3Signer::Query, query);
    QFETCH(QByteArray, expected);
    QCOMPARE(S3Signer::canonicalQuery(query), expected);
}

QTEST_APPLESS_MAIN(TestS3Signer)
#include "tst_S3Signer.moc"
