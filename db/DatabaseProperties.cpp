/*
 * Switches a database's write mode through the Firebird service manager instead of a database
 * attachment. The database name is split into a service name and a path, one parameter block
 * attaches to the service, and a second starts the properties action. The service is then queried
 * until it has no more output, and only then detached. Each engine call throws on failure, and
 * fb::guarded turns that into db::Error.
 */
#include "db/DatabaseProperties.h"

#include "db/FbApi_p.h"
#include "db/Installer.h"

namespace db {

void setForcedWrites(const ConnectParams &params, bool on)
{
    const QString database = params.database.trimmed();
    QString service = QStringLiteral("service_mgr");
    QString path = database;
    if (isServerDatabase(database)) {
        // Only the first colon separates the host, so srv:C:\data\a.fdb gives the service
        // srv:service_mgr and the path C:\data\a.fdb, drive letter intact.
        const int colon = database.indexOf(u':');
        service = database.left(colon) + QStringLiteral(":service_mgr");
        path = database.mid(colon + 1);
    }
    fb::guarded(
        [&] {
            fb::Status st;
            Firebird::IXpbBuilder *spb = fb::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
            Firebird::IService *svc = nullptr;
            try {
                spb->insertTag(&st, isc_spb_utf8_filename);
                if (!params.user.isEmpty())
                    spb->insertString(&st, isc_spb_user_name, params.user.toUtf8().constData());
                if (!params.password.isEmpty())
                    spb->insertString(&st, isc_spb_password, params.password.toUtf8().constData());
                svc = fb::provider()->attachServiceManager(&st, service.toUtf8().constData(), spb->getBufferLength(&st),
                                                           spb->getBuffer(&st));
            } catch (...) {
                spb->dispose();
                throw;
            }
            // The builder owns the buffer passed to the attach call, so it is disposed of only
            // after that call.
            spb->dispose();

            Firebird::IXpbBuilder *start = fb::util()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
            try {
                start->insertTag(&st, isc_action_svc_properties);
                start->insertString(&st, isc_spb_dbname, path.toUtf8().constData());
                const unsigned char mode = on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async;
                start->insertBytes(&st, isc_spb_prp_write_mode, &mode, 1);
                svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));

                // Wait until the service has done its work (it answers with no more output).
                const unsigned char items[] = {isc_info_svc_line};
                unsigned char buf[1024];
                for (int guard = 0; guard < 1000; ++guard) {
                    svc->query(&st, 0, nullptr, sizeof(items), items, sizeof(buf), buf);
                    if (buf[0] != isc_info_svc_line)
                        break;
                    // The line length comes low byte first: 44 and 1 mean 44 + 256 = 300. Zero
                    // means there is no more output.
                    const int len = buf[1] | (buf[2] << 8);
                    if (len == 0)
                        break;
                }
            } catch (...) {
                start->dispose();
                // On failure the handle is released without another request to the service, which
                // could throw and hide the first error.
                svc->release();
                throw;
            }
            start->dispose();
            svc->detach(&st);
        },
        QStringLiteral("Не удалось изменить режим записи базы данных ") + database);
}

} // namespace db
