// The huddle media back end on GStreamer: one pipeline per engine holding the local sources
// (each encoded once and fanned out through a tee) and one webrtcbin per remote participant.
//
// Threads: GStreamer calls back on its streaming threads and on webrtcbin's own threads. Every
// such callback only posts a queued call to the main thread through a Gate, which the owning
// object closes before it goes away; Qt drops calls queued for a deleted object. Nothing of the
// engine is touched off the main thread. Frames are copied under a mutex.
//
// A closed connection's elements leave the pipeline on the main thread and are stopped and
// freed on a teardown thread: stopping a webrtcbin (its ICE agent, its transports) can take
// seconds, which the user interface must not wait for.
//
// No text is logged: ICE server credentials in particular never leave the webrtcbin properties.
#include "huddle/huddle_media.h"
#include "huddle_media/huddle_screen_source.h"
#include "huddle_media/huddle_screencast_portal.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QWindow>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

// Posts work to the main thread for as long as its owner lives.
class Gate {
public:
    explicit Gate(QObject* target) : m_target(target) {}
    void close() {
        QMutexLocker lock(&m_mutex);
        m_target = nullptr;
    }
    template <class F> void post(F&& f) {
        QMutexLocker lock(&m_mutex);
        if (m_target) QMetaObject::invokeMethod(m_target, std::forward<F>(f), Qt::QueuedConnection);
    }

private:
    QMutex m_mutex;
    QObject* m_target;
};
using GatePtr = std::shared_ptr<Gate>;

// A GLib callback's user data holding the gate (freed with the signal handler or the promise).
struct GateRef {
    GatePtr gate;
    quint64 id = 0;
    HuddleMedia* owner = nullptr;  // used only inside calls the gate delivers
};

GstElement* make(const char* factory, const char* name = nullptr) { return gst_element_factory_make(factory, name); }

// The threads that stop and free the elements of closed connections: at most two, started when
// first needed and kept until the process ends, which waits for their work. Plain threads, not a
// Qt thread pool: a Qt thread opens an event descriptor of its own, so the descriptors the client
// holds would vary with how many teardowns happened to overlap.
class TeardownThreads {
public:
    ~TeardownThreads() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    void start(std::function<void()> job) {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_pending;
        if (m_idle == 0 && m_threads.size() < 2) m_threads.emplace_back([this] { run(); });
        m_wake.notify_one();
    }
    int pending() const {
        std::lock_guard lock(m_mutex);
        return m_pending;
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "plaza-teardown");
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            if (m_jobs.empty()) return;  // stopping, and nothing left to do
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
            --m_pending;
        }
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    int m_pending = 0;
    bool m_stopping = false;
};
TeardownThreads& teardownThreads() {
    static TeardownThreads threads;
    return threads;
}

// Stops elements already taken out of their pipeline and drops the references held on them,
// off the calling thread. Each element comes with one reference of the caller's.
void tearDownLater(QList<GstElement*> elements) {
    if (elements.isEmpty()) return;
    teardownThreads().start([elements = std::move(elements)] {
        for (GstElement* e : elements) gst_element_set_state(e, GST_STATE_NULL);
        for (GstElement* e : elements) gst_object_unref(e);
    });
}

// A Wayland session, also when this client runs on XWayland: there the X11 root shows only the
// X11 windows, so the display is shared through the desktop portal.
bool isWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
}

// Payload types of the three transceivers (the same numbers on both sides).
constexpr int kPayload[3] = {96, 97, 98};

// The RTP caps of one transceiver; with an SSRC for the sending side (the description names
// each stream's SSRC, so the far side can tell the bundled streams apart before any data flows).
GstCaps* rtpCaps(int track, guint ssrc = 0) {
    GstCaps* caps = track == HuddleAudio
        ? gst_caps_from_string("application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=96")
        : gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "video", "encoding-name", G_TYPE_STRING, "VP8",
                              "clock-rate", G_TYPE_INT, 90000, "payload", G_TYPE_INT, kPayload[track], nullptr);
    if (ssrc) gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, ssrc, nullptr);
    return caps;
}

// "stun:host:port" -> "stun://host:port"; "turn:host:port?transport=udp" with credentials ->
// "turn://user:pass@host:port?transport=udp". Empty for other schemes.
QString gstIceUrl(const QString& url, const QString& user, const QString& pass) {
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0) return {};
    const QString scheme = url.left(colon).toLower();
    const QString rest = url.mid(colon + 1);
    if (scheme == QLatin1String("stun")) return QStringLiteral("stun://") + rest;
    if (scheme == QLatin1String("turn") || scheme == QLatin1String("turns")) {
        const QString userInfo = QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char(':') +
                                 QString::fromUtf8(QUrl::toPercentEncoding(pass));
        return scheme + QStringLiteral("://") + userInfo + QLatin1Char('@') + rest;
    }
    return {};
}

class GstHuddleMedia;
struct PeerShared;

class GstPeer : public HuddlePeerConnection {
public:
    GstPeer(GstHuddleMedia* media, const QList<HuddleIceServer>& ice, QObject* parent);
    ~GstPeer() override;

    bool valid() const { return m_webrtc != nullptr; }

    // Both sides make their three sending transceivers when the connection is made: webrtcbin
    // pairs an offer's media with them, which is how the answering side sends too.
    void addTransceivers() override {}
    int transceiverCount() const override {
        if (!m_webrtc) return 0;
        GArray* list = nullptr;
        g_signal_emit_by_name(m_webrtc, "get-transceivers", &list);
        const int n = list ? int(list->len) : 0;
        if (list) g_array_unref(list);
        return std::min(n, 3);
    }
    void createDescription(bool offer, DescriptionDone done) override;
    void setLocalDescription(bool offer, const QString& sdp, Done done) override { setDescription(true, offer, sdp, std::move(done)); }
    void setRemoteDescription(bool offer, const QString& sdp, Done done) override {
        setDescription(false, offer, sdp, std::move(done));
    }
    bool hasRemoteDescription() const override {
        if (!m_webrtc) return false;
        GstWebRTCSessionDescription* d = nullptr;
        g_object_get(m_webrtc, "remote-description", &d, nullptr);
        if (!d) return false;
        gst_webrtc_session_description_free(d);
        return true;
    }
    bool hasLocalOffer() const override {
        if (!m_webrtc) return false;
        GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
        g_object_get(m_webrtc, "signaling-state", &state, nullptr);
        return state == GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER;
    }
    void addIceCandidate(int mline, const std::optional<QString>&, const QString& candidate) override {
        if (!m_webrtc || candidate.isEmpty()) return;
        g_signal_emit_by_name(m_webrtc, "add-ice-candidate", guint(mline), candidate.toUtf8().constData());
    }
    void setSending(HuddleTrack track, bool on) override {
        m_sending[track] = on;
        if (!m_valve[track]) return;
        g_object_set(m_valve[track], "drop", !on, nullptr);
        if (on && track != HuddleAudio) requestKeyFrame(track);
    }
    void close() override;

    QImage lastFrame(HuddleTrack track) const override;
    qint64 received(HuddleTrack track) const override;


private:
    void linkSender(int track);
    // Asks the encoder for a key frame, so the far side shows a picture at once.
    void requestKeyFrame(int track) {
        GstPad* pad = gst_element_get_static_pad(m_valve[track], "src");
        gst_pad_send_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
        gst_object_unref(pad);
    }
    void setDescription(bool local, bool offer, const QString& sdp, Done done);
    void failAll(const QString& error);
    static void onNegotiationNeeded(GstElement*, gpointer data);
    static void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data);
    static void onConnectionState(GObject*, GParamSpec*, gpointer data);
    static void onPadAdded(GstElement*, GstPad* pad, gpointer data);
    static void onDecodedPad(GstElement*, GstPad* pad, gpointer data);
    static GstFlowReturn onSample(GstAppSink* sink, gpointer data);
    static GstPadProbeReturn onAudioBuffer(GstPad*, GstPadProbeInfo*, gpointer data);
    static void onPromise(GstPromise* promise, gpointer data);

    GstHuddleMedia* m_media;
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;
    GatePtr m_gate;
    std::shared_ptr<struct PeerShared> m_shared;
    QList<GstElement*> m_senders;
    bool m_negotiationAnnounced = false;
    bool m_closed = false;
    bool m_sending[3] = {false, false, false};
    GstElement* m_valve[3] = {nullptr, nullptr, nullptr};
    GstPad* m_teePad[3] = {nullptr, nullptr, nullptr};
    quint64 m_nextRequest = 1;
    QHash<quint64, DescriptionDone> m_descriptionWaits;
    QHash<quint64, Done> m_waits;
    bool m_testSources;

    friend class GstHuddleMedia;
};

class GstHuddleMedia : public HuddleMedia {
public:
    GstHuddleMedia(const HuddleMediaOptions& options, QObject* parent);
    ~GstHuddleMedia() override;

    int teardownsPending() const override { return teardownThreads().pending(); }
    HuddlePeerConnection* createPeer(const QList<HuddleIceServer>& ice, QObject* parent) override {
        auto* peer = new GstPeer(this, ice, parent);
        if (peer->valid()) return peer;
        delete peer;
        return nullptr;
    }
    bool microphoneAvailable() override { return m_options.testSources || hasDevice("Audio/Source"); }
    bool cameraAvailable() override { return m_options.testSources || hasDevice("Video/Source"); }
    void setMicrophone(bool present) override;
    void setMicrophoneEnabled(bool enabled) override {
        if (m_volume) g_object_set(m_volume, "mute", !enabled, nullptr);
    }
    void startCamera(Done done) override;
    void stopCamera() override { removeSource(HuddleCamera); }
    bool sharesWholeDisplay() const override { return !isWayland(); }
    void startScreen(Done done) override;
    void stopScreen() override;
    QImage localCameraFrame() const override {
        QMutexLocker lock(&m_local->mutex);
        return m_local->frame;
    }

    GstElement* pipeline() const { return m_pipeline; }
    guint ssrc(int track) const { return m_ssrc[track]; }
    GstElement* tee(int track) const { return m_tee[track]; }
    bool testSources() const { return m_options.testSources; }

private:
    struct Local {
        QMutex mutex;
        QImage frame;
    };
    bool hasDevice(const char* klass);
    // The display through the desktop portal (Wayland): the user picks a monitor or a window.
    void startPortalScreen(Done done);
    // The encoder chain of one medium, from its input (where a source is linked) to its tee.
    void buildChain(int track);
    // Adds a source description ("videotestsrc is-live=true ! ...") in front of a medium's chain.
    QString addSource(int track, const QString& description, GstElement* source = nullptr);
    void removeSource(int track);
    static GstFlowReturn onLocalSample(GstAppSink* sink, gpointer data);

    HuddleMediaOptions m_options;
    GstElement* m_pipeline = nullptr;
    GstElement* m_input[3] = {nullptr, nullptr, nullptr};  // first element of each chain
    GstElement* m_tee[3] = {nullptr, nullptr, nullptr};
    GstElement* m_source[3] = {nullptr, nullptr, nullptr};  // the running source bin, if any
    GstElement* m_volume = nullptr;
    guint m_ssrc[3] = {0, 0, 0};
    std::shared_ptr<Local> m_local = std::make_shared<Local>();
    GatePtr m_gate;
    // The portal session behind the shared display on Wayland; its PipeWire remote stays open
    // while the source runs.
    QPointer<HuddleScreenCastPortal> m_portal;
};

// --- local media ------------------------------------------------------------------------------

GstHuddleMedia::GstHuddleMedia(const HuddleMediaOptions& options, QObject* parent)
    : HuddleMedia(parent), m_options(options), m_gate(std::make_shared<Gate>(this)) {
    gst_init(nullptr, nullptr);
    m_pipeline = gst_pipeline_new("plaza-huddle");
    for (int t = 0; t < 3; ++t) buildChain(t);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    // Nothing reads the pipeline's bus: every message posted there (state changes, stream
    // status, QoS) would stay queued for good, each holding a reference on the element that
    // posted it, so a closed connection's webrtcbin, with its ICE agent's sockets and threads,
    // would never be freed. A flushing bus drops every message as it is posted. (Going to
    // PLAYING clears the flag; the pipeline stays there for the engine's lifetime.)
    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
}

GstHuddleMedia::~GstHuddleMedia() {
    m_gate->close();
    for (QObject* child : children())
        if (auto* peer = dynamic_cast<GstPeer*>(child)) peer->close();
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
}

bool GstHuddleMedia::hasDevice(const char* klass) {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, klass, nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    const bool any = devices != nullptr;
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return any;
}

void GstHuddleMedia::buildChain(int track) {
    GstElement* tee = make("tee");
    g_object_set(tee, "allow-not-linked", TRUE, nullptr);
    GstElement* capsfilter = make("capsfilter");
    GstCaps* caps = rtpCaps(track);
    g_object_set(capsfilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstElement *first = nullptr, *pay = nullptr;
    if (track == HuddleAudio) {
        GstElement* convert = make("audioconvert");
        GstElement* resample = make("audioresample");
        m_volume = make("volume");
        GstElement* enc = make("opusenc");
        pay = make("rtpopuspay");
        gst_bin_add_many(GST_BIN(m_pipeline), convert, resample, m_volume, enc, pay, capsfilter, tee, nullptr);
        gst_element_link_many(convert, resample, m_volume, enc, pay, capsfilter, tee, nullptr);
        first = convert;
    } else {
        GstElement* convert = make("videoconvert");
        GstElement* enc = make("vp8enc");
        // Real-time: fast encoding, frequent key frames so a late receiver shows a picture soon.
        gst_util_set_object_arg(G_OBJECT(enc), "deadline", "1");
        g_object_set(enc, "keyframe-max-dist", 60, "cpu-used", 8, "error-resilient", 1, nullptr);
        pay = make("rtpvp8pay");
        gst_bin_add_many(GST_BIN(m_pipeline), convert, enc, pay, capsfilter, tee, nullptr);
        gst_element_link_many(convert, enc, pay, capsfilter, tee, nullptr);
        first = convert;
    }
    m_ssrc[track] = QRandomGenerator::global()->bounded(1u, 0x7fffffffu);
    g_object_set(pay, "pt", kPayload[track], "ssrc", m_ssrc[track], nullptr);
    m_input[track] = first;
    m_tee[track] = tee;
}

QString GstHuddleMedia::addSource(int track, const QString& description, GstElement* source) {
    if (m_source[track]) return {};
    GError* error = nullptr;
    GstElement* bin = source ? source : gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("the source could not be made");
        if (error) g_error_free(error);
        return text;
    }
    gst_bin_add(GST_BIN(m_pipeline), bin);
    if (!gst_element_link(bin, m_input[track])) {
        gst_bin_remove(GST_BIN(m_pipeline), bin);
        return QStringLiteral("the source does not fit the encoder");
    }
    if (gst_element_set_state(bin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_element_unlink(bin, m_input[track]);
        gst_bin_remove(GST_BIN(m_pipeline), bin);
        return QStringLiteral("the device could not be opened");
    }
    m_source[track] = bin;
    if (track == HuddleCamera) {
        // The local preview: a branch of the source bin's tee named "preview".
        if (GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "preview")) {
            auto* ref = new GateRef{m_gate, 0, this};
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = &GstHuddleMedia::onLocalSample;
            struct Ctx {
                GateRef* ref;
                std::shared_ptr<Local> local;
            };
            auto* ctx = new Ctx{ref, m_local};
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, ctx, [](gpointer p) {
                auto* c = static_cast<Ctx*>(p);
                delete c->ref;
                delete c;
            });
            gst_object_unref(sink);
        }
    }
    return {};
}

GstFlowReturn GstHuddleMedia::onLocalSample(GstAppSink* sink, gpointer data) {
    struct Ctx {
        GateRef* ref;
        std::shared_ptr<Local> local;
    };
    auto* ctx = static_cast<Ctx*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int w = 0, h = 0;
    gst_structure_get_int(s, "width", &w);
    gst_structure_get_int(s, "height", &h);
    GstMapInfo map;
    if (buffer && w > 0 && h > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        QImage image(map.data, w, h, w * 4, QImage::Format_RGB32);
        {
            QMutexLocker lock(&ctx->local->mutex);
            ctx->local->frame = image.copy();
        }
        gst_buffer_unmap(buffer, &map);
        ctx->ref->gate->post([owner = ctx->ref->owner] { emit owner->localCameraFrameChanged(); });
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void GstHuddleMedia::removeSource(int track) {
    GstElement* bin = std::exchange(m_source[track], nullptr);
    if (!bin) return;
    gst_element_unlink(bin, m_input[track]);
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(m_pipeline), bin);
    if (track == HuddleCamera) {
        QMutexLocker lock(&m_local->mutex);
        m_local->frame = QImage();
    }
}

void GstHuddleMedia::setMicrophone(bool present) {
    if (!present) return removeSource(HuddleAudio);
    addSource(HuddleAudio, m_options.testSources ? QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.2")
                                                 : QStringLiteral("autoaudiosrc"));
}

namespace {
// The camera format nearest to 640 x 360 in pixel count (the first of equals), as caps text.
QString cameraFormat(GstDevice* device) {
    GstCaps* caps = gst_device_get_caps(device);
    if (!caps) return {};
    int bestW = 0, bestH = 0;
    long long bestDiff = -1;
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        const GstStructure* s = gst_caps_get_structure(caps, i);
        if (!gst_structure_has_name(s, "video/x-raw")) continue;
        int w = 0, h = 0;
        if (!gst_structure_get_int(s, "width", &w) || !gst_structure_get_int(s, "height", &h)) continue;
        const long long diff = std::llabs((long long)w * h - 230400);
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            bestW = w;
            bestH = h;
        }
    }
    gst_caps_unref(caps);
    if (bestDiff < 0) return {};
    return QStringLiteral("video/x-raw,width=%1,height=%2").arg(bestW).arg(bestH);
}
}  // namespace

void GstHuddleMedia::startCamera(Done done) {
    if (m_source[HuddleCamera]) return done({});
    QString error;
    // Scaled into 640 x 360 at 24 frames per second, keeping the aspect ratio; a preview branch
    // feeds the "You" tile.
    auto tail = [](QSize size) {
        return QStringLiteral(" ! videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,width=%1,height=%2,framerate=24/1,"
                              "pixel-aspect-ratio=1/1 ! tee name=t ! queue leaky=downstream max-size-buffers=2 ! "
                              "videoconvert ! video/x-raw,format=BGRx ! appsink name=preview sync=false drop=true max-buffers=1 "
                              "t. ! queue leaky=downstream max-size-buffers=4")
            .arg(size.width())
            .arg(size.height());
    };
    if (m_options.testSources) {
        error = addSource(HuddleCamera, QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=640,height=480") +
                                            tail(huddleFitWithin(QSize(640, 480), QSize(640, 360))));
    } else {
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
        GList* devices = gst_device_monitor_get_devices(monitor);
        if (!devices) {
            error = QStringLiteral("no camera is connected");
        } else {
            GstDevice* device = GST_DEVICE(devices->data);
            const QString format = cameraFormat(device);
            GstElement* src = gst_device_create_element(device, nullptr);
            if (!src || format.isEmpty()) {
                error = QStringLiteral("the camera offers no usable picture format");
                if (src) gst_object_unref(src);
            } else {
                int w = 640, h = 360;
                GstStructure* s = gst_structure_from_string(format.toUtf8().constData(), nullptr);
                if (s) {
                    gst_structure_get_int(s, "width", &w);
                    gst_structure_get_int(s, "height", &h);
                    gst_structure_free(s);
                }
                GError* gerror = nullptr;
                const QString rest = QStringLiteral("capsfilter caps=\"%1\"").arg(format) + tail(huddleFitWithin(QSize(w, h), QSize(640, 360)));
                GstElement* bin = gst_parse_bin_from_description(rest.toUtf8().constData(), TRUE, &gerror);
                if (!bin) {
                    error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("the camera could not be set up");
                    if (gerror) g_error_free(gerror);
                    gst_object_unref(src);
                } else {
                    // The device element goes first, inside the same bin.
                    GstElement* outer = gst_bin_new(nullptr);
                    gst_bin_add_many(GST_BIN(outer), src, bin, nullptr);
                    gst_element_link(src, bin);
                    GstPad* inner = gst_element_get_static_pad(bin, "src");
                    gst_element_add_pad(outer, gst_ghost_pad_new("src", inner));
                    gst_object_unref(inner);
                    // The preview sink must be findable by name from the outer bin.
                    error = addSource(HuddleCamera, {}, outer);
                }
            }
        }
        g_list_free_full(devices, gst_object_unref);
        gst_object_unref(monitor);
    }
    done(error);
}

namespace {
// The portal's parent window: this application's active window on X11; on Wayland the portal
// needs an exported surface handle Qt does not give, and an empty parent is allowed.
QString portalParentWindow() {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (QWindow* window = QGuiApplication::focusWindow())
            return QStringLiteral("x11:") + QString::number(window->winId(), 16);
    return {};
}

QSize primaryDisplaySize() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().size() * screen->devicePixelRatio();
    return QSize(1024, 768);
}
}  // namespace

void GstHuddleMedia::startScreen(Done done) {
    if (m_source[HuddleScreen]) return done({});
    if (m_options.testSources)
        return done(addSource(HuddleScreen, huddleScreenDescription(
                                                QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,width=1024,height=768"),
                                                QSize(1024, 768))));
    if (isWayland()) return startPortalScreen(std::move(done));
    // The whole first display (this window included), without the pointer.
    done(addSource(HuddleScreen, huddleScreenDescription(QStringLiteral("ximagesrc use-damage=false show-pointer=false"),
                                                         primaryDisplaySize())));
}

void GstHuddleMedia::startPortalScreen(Done done) {
    stopScreen();
    auto* portal = new HuddleScreenCastPortal(QDBusConnection::sessionBus(), HuddleScreenCastPortal::defaultService(), this);
    m_portal = portal;
    // The user stopped sharing from the desktop: the capture ended on its own.
    connect(portal, &HuddleScreenCastPortal::closed, this, [this, portal] {
        if (m_portal != portal) return;
        stopScreen();
        emit screenStopped();
    });
    portal->start(portalParentWindow(), [this, portal, done = std::move(done)](QString error) {
        if (m_portal != portal) {
            portal->deleteLater();
            return done(error.isEmpty() ? QStringLiteral("sharing was stopped before it started") : error);
        }
        if (error.isEmpty()) {
            const QSize size = portal->streamSize().isEmpty() ? primaryDisplaySize() : portal->streamSize();
            error = addSource(HuddleScreen, huddleScreenDescription(huddlePipeWireSource(portal->fd(), portal->nodeId()), size));
        }
        if (!error.isEmpty()) stopScreen();
        done(error);
    });
}

void GstHuddleMedia::stopScreen() {
    // The source goes before the remote it reads from is closed.
    removeSource(HuddleScreen);
    if (HuddleScreenCastPortal* portal = m_portal.data()) {
        m_portal.clear();
        portal->close();
        portal->deleteLater();
    }
}

// --- peer connections -------------------------------------------------------------------------

// What the GStreamer threads of one connection share with it: the gate to the main thread, the
// received frames and counts, and the elements added for receiving (under the mutex; none are
// added once the connection is closed).
struct PeerShared {
    GatePtr gate;
    GstPeer* owner = nullptr;  // used only inside calls the gate delivers (so only while alive)
    GstElement* pipeline = nullptr;
    bool test = false;
    QMutex mutex;
    bool closed = false;
    QList<GstElement*> elements;
    QImage frame[3];
    std::atomic<qint64> count[3] = {0, 0, 0};
};
using SharedPtr = std::shared_ptr<PeerShared>;

struct SharedRef {
    SharedPtr shared;
    int track = 0;
    quint64 id = 0;
};
void freeSharedRef(gpointer data, GClosure*) { delete static_cast<SharedRef*>(data); }

GstPeer::GstPeer(GstHuddleMedia* media, const QList<HuddleIceServer>& ice, QObject* parent)
    : HuddlePeerConnection(parent), m_media(media), m_pipeline(media->pipeline()), m_gate(std::make_shared<Gate>(this)),
      m_testSources(media->testSources()) {
    m_shared = std::make_shared<PeerShared>();
    m_shared->gate = m_gate;
    m_shared->owner = this;
    m_shared->pipeline = m_pipeline;
    m_shared->test = m_testSources;
    m_webrtc = make("webrtcbin");
    if (!m_webrtc) return;
    gst_util_set_object_arg(G_OBJECT(m_webrtc), "bundle-policy", "max-bundle");
    bool stunSet = false;
    for (const HuddleIceServer& server : ice)
        for (const QString& url : server.urls) {
            const QString gstUrl = gstIceUrl(url, server.username, server.credential);
            if (gstUrl.startsWith(QLatin1String("stun://"))) {
                if (!stunSet) g_object_set(m_webrtc, "stun-server", gstUrl.toUtf8().constData(), nullptr);
                stunSet = true;
            } else if (!gstUrl.isEmpty()) {
                gboolean added = FALSE;
                g_signal_emit_by_name(m_webrtc, "add-turn-server", gstUrl.toUtf8().constData(), &added);
            }
        }
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    auto connectShared = [this](const char* signal, GCallback cb) {
        g_signal_connect_data(m_webrtc, signal, cb, new SharedRef{m_shared, 0, 0}, freeSharedRef, GConnectFlags(0));
    };
    connectShared("on-negotiation-needed", G_CALLBACK(&GstPeer::onNegotiationNeeded));
    connectShared("on-ice-candidate", G_CALLBACK(&GstPeer::onIceCandidate));
    connectShared("notify::connection-state", G_CALLBACK(&GstPeer::onConnectionState));
    connectShared("pad-added", G_CALLBACK(&GstPeer::onPadAdded));
    gst_element_sync_state_with_parent(m_webrtc);
    for (int track = 0; track < 3; ++track) linkSender(track);
}

GstPeer::~GstPeer() { close(); }

void GstPeer::failAll(const QString& error) {
    for (auto& done : std::exchange(m_descriptionWaits, {})) done({}, error);
    for (auto& done : std::exchange(m_waits, {})) done(error);
}

void GstPeer::close() {
    if (m_closed) return;
    m_closed = true;
    m_gate->close();
    QList<GstElement*> elements;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->closed = true;
        elements = std::exchange(m_shared->elements, {});
    }
    if (m_webrtc) {
        g_signal_handlers_disconnect_matched(m_webrtc, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, (gpointer)&GstPeer::onPadAdded, nullptr);
        g_signal_handlers_disconnect_matched(m_webrtc, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, (gpointer)&GstPeer::onIceCandidate, nullptr);
        g_signal_handlers_disconnect_matched(m_webrtc, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, (gpointer)&GstPeer::onNegotiationNeeded, nullptr);
        g_signal_handlers_disconnect_matched(m_webrtc, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, (gpointer)&GstPeer::onConnectionState, nullptr);
    }
    for (int t = 0; t < 3; ++t)
        if (m_teePad[t]) {
            GstPad* peer = gst_pad_get_peer(m_teePad[t]);
            if (peer) {
                gst_pad_unlink(m_teePad[t], peer);
                gst_object_unref(peer);
            }
            gst_element_release_request_pad(m_media->tee(t), m_teePad[t]);
            gst_object_unref(m_teePad[t]);
            m_teePad[t] = nullptr;
        }
    if (m_webrtc) elements.prepend(m_webrtc);
    for (GstElement* e : m_senders) elements.append(e);
    m_senders.clear();
    // Out of the pipeline here (quick: it unlinks their pads), stopped and freed on the teardown
    // thread with the reference kept for it.
    for (GstElement* e : elements) {
        gst_object_ref(e);
        gst_bin_remove(GST_BIN(m_pipeline), e);
    }
    tearDownLater(std::move(elements));
    m_webrtc = nullptr;
    for (auto& v : m_valve) v = nullptr;
    failAll(QStringLiteral("the connection was closed"));
}

void GstPeer::linkSender(int track) {
    if (!m_webrtc || m_teePad[track]) return;
    const QByteArray name = "sink_" + QByteArray::number(track);
    GstPad* sink = gst_element_request_pad_simple(m_webrtc, name.constData());
    if (!sink) return;
    GstWebRTCRTPTransceiver* trans = nullptr;
    g_object_get(sink, "transceiver", &trans, nullptr);
    if (trans) {
        GstCaps* caps = rtpCaps(track, m_media->ssrc(track));
        g_object_set(trans, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, "codec-preferences", caps, nullptr);
        gst_caps_unref(caps);
        gst_object_unref(trans);
    }
    GstElement* queue = make("queue");
    g_object_set(queue, "leaky", 2, "max-size-buffers", 30, nullptr);
    GstElement* valve = make("valve");
    g_object_set(valve, "drop", !m_sending[track], nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), queue, valve, nullptr);
    gst_element_link(queue, valve);
    GstPad* valveSrc = gst_element_get_static_pad(valve, "src");
    gst_pad_link(valveSrc, sink);
    gst_object_unref(valveSrc);
    gst_object_unref(sink);
    gst_element_sync_state_with_parent(queue);
    gst_element_sync_state_with_parent(valve);
    GstPad* teePad = gst_element_request_pad_simple(m_media->tee(track), "src_%u");
    GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
    gst_pad_link(teePad, queueSink);
    gst_object_unref(queueSink);
    m_teePad[track] = teePad;
    m_valve[track] = valve;
    m_senders.append(queue);
    m_senders.append(valve);
}

namespace {
// Settles a description request on the main thread from a promise's thread.
struct PromiseCtx {
    SharedPtr shared;
    quint64 id;
    bool wantsDescription;
};
}  // namespace

void GstPeer::createDescription(bool offer, DescriptionDone done) {
    if (!m_webrtc) return done({}, QStringLiteral("the connection was closed"));
    const quint64 id = m_nextRequest++;
    m_descriptionWaits.insert(id, std::move(done));
    GstPromise* promise = gst_promise_new_with_change_func(&GstPeer::onPromise, new PromiseCtx{m_shared, id, true},
                                                           [](gpointer p) { delete static_cast<PromiseCtx*>(p); });
    g_signal_emit_by_name(m_webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
}

void GstPeer::setDescription(bool local, bool offer, const QString& sdp, Done done) {
    if (!m_webrtc) return done(QStringLiteral("the connection was closed"));
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK || !message)
        return done(QStringLiteral("the session description is not readable"));
    GstWebRTCSessionDescription* desc =
        gst_webrtc_session_description_new(offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, message);
    const quint64 id = m_nextRequest++;
    m_waits.insert(id, std::move(done));
    GstPromise* promise = gst_promise_new_with_change_func(&GstPeer::onPromise, new PromiseCtx{m_shared, id, false},
                                                           [](gpointer p) { delete static_cast<PromiseCtx*>(p); });
    g_signal_emit_by_name(m_webrtc, local ? "set-local-description" : "set-remote-description", desc, promise);
    gst_webrtc_session_description_free(desc);
}

void GstPeer::onPromise(GstPromise* promise, gpointer data) {
    auto* ctx = static_cast<PromiseCtx*>(data);
    QString sdp, error;
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) error = QStringLiteral("the request was interrupted");
    const GstStructure* reply = gst_promise_get_reply(promise);
    if (reply && gst_structure_has_field(reply, "error")) {
        GError* gerror = nullptr;
        gst_structure_get(reply, "error", G_TYPE_ERROR, &gerror, nullptr);
        error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("the step failed");
        if (gerror) g_error_free(gerror);
    } else if (reply && ctx->wantsDescription) {
        GstWebRTCSessionDescription* desc = nullptr;
        const char* field = gst_structure_has_field(reply, "offer") ? "offer" : "answer";
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
        if (desc) {
            gchar* text = gst_sdp_message_as_text(desc->sdp);
            sdp = QString::fromUtf8(text);
            g_free(text);
            gst_webrtc_session_description_free(desc);
        }
        if (sdp.isEmpty() && error.isEmpty()) error = QStringLiteral("no description was made");
    }
    gst_promise_unref(promise);
    PeerShared* shared = ctx->shared.get();
    const quint64 id = ctx->id;
    const bool wantsDescription = ctx->wantsDescription;
    shared->gate->post([owner = shared->owner, id, sdp, error, wantsDescription] {
        if (wantsDescription) {
            if (auto done = owner->m_descriptionWaits.take(id)) done(sdp, error);
        } else if (auto done = owner->m_waits.take(id)) {
            done(error);
        }
    });
}

void GstPeer::onNegotiationNeeded(GstElement*, gpointer data) {
    PeerShared* shared = static_cast<SharedRef*>(data)->shared.get();
    shared->gate->post([owner = shared->owner] {
        // Only the first request leads to an offer; media switches never renegotiate.
        if (owner->m_negotiationAnnounced) return;
        owner->m_negotiationAnnounced = true;
        emit owner->negotiationNeeded();
    });
}

void GstPeer::onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
    PeerShared* shared = static_cast<SharedRef*>(data)->shared.get();
    const QString line = QString::fromUtf8(candidate);
    shared->gate->post([owner = shared->owner, mline, line] { emit owner->candidateGathered(int(mline), QString(), line); });
}

void GstPeer::onConnectionState(GObject* obj, GParamSpec*, gpointer data) {
    PeerShared* shared = static_cast<SharedRef*>(data)->shared.get();
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(obj, "connection-state", &state, nullptr);
    HuddleConnectionState s = HuddleConnectionState::fresh;
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: s = HuddleConnectionState::connecting; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: s = HuddleConnectionState::connected; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: s = HuddleConnectionState::disconnected; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: s = HuddleConnectionState::failed; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: s = HuddleConnectionState::closed; break;
    default: break;
    }
    shared->gate->post([owner = shared->owner, s] { emit owner->connectionStateChanged(s); });
}

// A received stream: decode it and end it in a frame sink (video) or the sound output (audio).
void GstPeer::onPadAdded(GstElement*, GstPad* pad, gpointer data) {
    const SharedPtr shared = static_cast<SharedRef*>(data)->shared;
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
    int track = 0;
    GstWebRTCRTPTransceiver* trans = nullptr;
    g_object_get(pad, "transceiver", &trans, nullptr);
    if (trans) {
        guint mline = 0;
        g_object_get(trans, "mlineindex", &mline, nullptr);
        track = int(std::min<guint>(mline, 2));
        gst_object_unref(trans);
    }
    QMutexLocker lock(&shared->mutex);
    if (shared->closed) return;
    GstElement* decode = make("decodebin");
    auto* ref = new SharedRef{shared, track, 0};
    g_signal_connect_data(decode, "pad-added", G_CALLBACK(&GstPeer::onDecodedPad), ref, freeSharedRef, GConnectFlags(0));
    gst_bin_add(GST_BIN(shared->pipeline), decode);
    shared->elements.append(decode);
    gst_element_sync_state_with_parent(decode);
    GstPad* sink = gst_element_get_static_pad(decode, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    shared->gate->post([owner = shared->owner] { emit owner->trackStarted(); });
}

void GstPeer::onDecodedPad(GstElement*, GstPad* pad, gpointer data) {
    auto* ref = static_cast<SharedRef*>(data);
    const SharedPtr shared = ref->shared;
    const int track = ref->track;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const bool video = g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
    gst_caps_unref(caps);
    QMutexLocker lock(&shared->mutex);
    if (shared->closed) return;
    GstElement* chain = nullptr;
    GError* error = nullptr;
    if (video)
        chain = gst_parse_bin_from_description(
            "queue leaky=downstream max-size-buffers=2 ! videoconvert ! video/x-raw,format=BGRx ! "
            "appsink name=frames sync=false drop=true max-buffers=1",
            TRUE, &error);
    else
        chain = gst_parse_bin_from_description(shared->test ? "queue ! audioconvert ! fakesink name=sound sync=false"
                                                            : "queue ! audioconvert ! audioresample ! autoaudiosink name=sound",
                                               TRUE, &error);
    if (error) g_error_free(error);
    if (!chain) return;
    gst_bin_add(GST_BIN(shared->pipeline), chain);
    shared->elements.append(chain);
    if (video) {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(chain), "frames");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &GstPeer::onSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SharedRef{shared, track, 0},
                                   [](gpointer p) { delete static_cast<SharedRef*>(p); });
        gst_object_unref(sink);
    } else {
        GstPad* chainSink = gst_element_get_static_pad(chain, "sink");
        gst_pad_add_probe(chainSink, GST_PAD_PROBE_TYPE_BUFFER, &GstPeer::onAudioBuffer, new SharedRef{shared, track, 0},
                          [](gpointer p) { delete static_cast<SharedRef*>(p); });
        gst_object_unref(chainSink);
    }
    gst_element_sync_state_with_parent(chain);
    GstPad* sink = gst_element_get_static_pad(chain, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

GstFlowReturn GstPeer::onSample(GstAppSink* sink, gpointer data) {
    auto* ref = static_cast<SharedRef*>(data);
    PeerShared* shared = ref->shared.get();
    const int track = ref->track;
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int w = 0, h = 0;
    gst_structure_get_int(s, "width", &w);
    gst_structure_get_int(s, "height", &h);
    GstMapInfo map;
    if (buffer && w > 0 && h > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const QImage image = QImage(map.data, w, h, w * 4, QImage::Format_RGB32).copy();
        gst_buffer_unmap(buffer, &map);
        {
            QMutexLocker lock(&shared->mutex);
            shared->frame[track] = image;
        }
        ++shared->count[track];
        shared->gate->post([owner = shared->owner, track] { emit owner->frameReceived(HuddleTrack(track)); });
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

QImage GstPeer::lastFrame(HuddleTrack track) const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->frame[track];
}
qint64 GstPeer::received(HuddleTrack track) const { return m_shared->count[track].load(); }

GstPadProbeReturn GstPeer::onAudioBuffer(GstPad*, GstPadProbeInfo*, gpointer data) {
    ++static_cast<SharedRef*>(data)->shared->count[HuddleAudio];
    return GST_PAD_PROBE_OK;
}

}  // namespace

extern "C" Q_DECL_EXPORT HuddleMedia* plaza_create_huddle_media(const HuddleMediaOptions* options, QObject* parent) {
    return new GstHuddleMedia(options ? *options : HuddleMediaOptions{}, parent);
}
