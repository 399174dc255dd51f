#include <QtTest>

#include "S3Signer.h"

using BVK_AWS::S3Signer;

Q_DECLARE_METATYPE(S3Signer::Query)
Q_DECLARE_METATYPE(S3Signer::Headers)

class TestS3Signer : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectors_data();
    void publishedVectors();
};

// AWS's published examples and signatures: the generic suite signs for "service", the S3 ones for "s3".
void TestS3Signer::publishedVectors_data()
{
    QTest::addColumn<bool>("s3");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<S3Signer::Query>("query");
    QTest::addColumn<S3Signer::Headers>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("signedHeaders"); // empty: the base headers only
    QTest::addColumn<QByteArray>("signature");
    const auto row = [](const char *name, bool s3, const QByteArray &method, const QString &path,
                        const S3Signer::Query &query, const S3Signer::Headers &headers, const QByteArray &body,
                        const QByteArray &names, const QByteArray &signature) {
        QTest::newRow(name) << s3 << method << path << query << headers << body << names << signature;
    };
    const QString u1234(QChar(0x1234));
    row("get-vanilla", false, "GET", "/", {}, {}, {}, {}, "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
    row("get-vanilla-query-order-encoded: sorted after encoding", false, "GET", "/",
        {{"Param-3", "Value3"}, {"Param", "Value2"}, {u1234, "Value1"}}, {}, {}, {},
        "371d3713e185cc334048618a97f809c9ffe339c62934c032af5a0e595648fcac");
    row("get-utf8: path bytes percent-encoded", false, "GET", "/" + u1234, {}, {}, {}, {},
        "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85");
    row("get-header-value-trim: outer blanks dropped, inner ones folded", false, "GET", "/", {},
        {{"My-Header1", " value1"}, {"My-Header2", "\"a   b   c\""}}, {}, "host;my-header1;my-header2;x-amz-date",
        "acc3ed3afb60bb290fc8d2dd0098b9911fcaa05412b367055dee359757a9c736");
    row("post-x-www-form-urlencoded: body hashed", false, "POST", "/", {},
        {{"Content-Type", "application/x-www-form-urlencoded"}}, "Param1=value1", "content-type;host;x-amz-date",
        "ff11897932ad3f4e8b18135d722051e5ac45fc38421b1da7b9d196a0fe09473a");
    row("S3 PUT object: dollar in key encoded", true, "PUT", "/test$file.text", {},
        {{"Date", "Fri, 24 May 2013 00:00:00 GMT"}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}},
        "Welcome to Amazon S3.", "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class",
        "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
}

void TestS3Signer::publishedVectors()
{
    QFETCH(bool, s3);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(S3Signer::Query, query);
    QFETCH(S3Signer::Headers, headers);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, signedHeaders);
    QFETCH(QByteArray, signature);

    const QString access = s3 ? "AKIAIOSFODNN7EXAMPLE" : "AKIDEXAMPLE";
    const QString secret = s3 ? "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY" : "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY";
    const QByteArray stamp = s3 ? "20130524T000000Z" : "20150830T123600Z";
    QDateTime when = QDateTime::fromString(stamp, "yyyyMMdd'T'HHmmss'Z'");
    when.setTimeSpec(Qt::UTC);
    if (s3)
        headers += {{"Host", "examplebucket.s3.amazonaws.com"}, {"x-amz-date", stamp},
                    {"x-amz-content-sha256", body.isEmpty() ? S3Signer::emptyPayloadHash() : S3Signer::sha256Hex(body)}};
    else
        headers += {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", stamp}};
    if (signedHeaders.isEmpty())
        signedHeaders = s3 ? "host;x-amz-content-sha256;x-amz-date" : "host;x-amz-date";

    const QString service = s3 ? "s3" : "service";
    const S3Signer signer(access, secret, "us-east-1", service);
    const S3Signer::Request request{method, path, query, headers, S3Signer::sha256Hex(body)};
    QCOMPARE(signer.authorization(request, when),
             "AWS4-HMAC-SHA256 Credential=" + access.toUtf8() + '/' + stamp.left(8) + "/us-east-1/" + service.toUtf8()
                 + "/aws4_request, SignedHeaders=" + signedHeaders + ", Signature=" + signature);
}

QTEST_APPLESS_MAIN(TestS3Signer)
#include "tst_S3Signer.moc"
