/*
 * Decodes one video stream of a file into tightly packed BGRA pictures with FFmpeg, and encodes
 * small movies the other way. Open builds the chain of demuxer, decoder and padded scaling buffer;
 * NextFrame pulls pictures out of the decoder, feeds it packets when it runs dry, and scales each
 * picture to the size fixed at opening. Rewind resets that same state for another pass. WriteMovie
 * stands alone and shares nothing with the class.
 */
#include "port/MovieDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

namespace port {

struct MovieDecoder::Impl
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The scaler writes whole blocks of pixels and may run past the end of a
    // narrow row or the last row: it scales into rows of its own, padded,
    // and the caller's buffer gets exactly its width and height.
    uint8_t* scaled = nullptr;
    int scaledPitch = 0;
    int stream = -1;
    // Set once the file has no more packets and the decoder was told so; Rewind clears it.
    bool draining = false;

    // FFmpeg's free functions accept null, so this also releases an Impl that Open left half
    // built.
    ~Impl()
    {
        av_free(scaled);
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

std::unique_ptr<MovieDecoder> MovieDecoder::Open(const char* path)
{
    if (!path)
        return nullptr;
    // From here on an early return destroys movie, and with it whatever has been opened so far.
    std::unique_ptr<MovieDecoder> movie(new MovieDecoder());
    movie->m_pImpl = new Impl();
    Impl& m = *movie->m_pImpl;
    // The log level is global to FFmpeg, so this silences it for the whole process.
    av_log_set_level(AV_LOG_QUIET);
    if (avformat_open_input(&m.format, path, nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(m.format, nullptr) < 0)
        return nullptr;
    const AVCodec* decoder = nullptr;
    m.stream = av_find_best_stream(m.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m.stream < 0 || !decoder)
        return nullptr;
    m.codec = avcodec_alloc_context3(decoder);
    if (!m.codec || avcodec_parameters_to_context(m.codec, m.format->streams[m.stream]->codecpar) < 0)
        return nullptr;
    if (avcodec_open2(m.codec, decoder, nullptr) < 0)
        return nullptr;
    // A size the frame buffers could not hold is a broken file.
    if (m.codec->width <= 0 || m.codec->height <= 0 || m.codec->width > 4096 || m.codec->height > 4096)
        return nullptr;
    m.frame = av_frame_alloc();
    m.packet = av_packet_alloc();
    // Four bytes a pixel, rounded up to a multiple of 64: a width of 100 needs 400 bytes and gets
    // a pitch of 448. The buffer has one row more than the picture, for writes past the last one.
    m.scaledPitch = FFALIGN(m.codec->width * 4, 64);
    m.scaled = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(m.scaledPitch) * (m.codec->height + 1)));
    if (!m.frame || !m.packet || !m.scaled)
        return nullptr;
    movie->m_nWidth = m.codec->width;
    movie->m_nHeight = m.codec->height;
    return movie;
}

MovieDecoder::~MovieDecoder()
{
    delete m_pImpl;
}

bool MovieDecoder::NextFrame(uint8_t* bgra)
{
    Impl& m = *m_pImpl;
    for (;;) {
        // The decoder is asked before any packet is read, since it may still hold finished frames;
        // EAGAIN means that it needs input.
        const int got = avcodec_receive_frame(m.codec, m.frame);
        if (got == 0)
            break;
        if (got == AVERROR_EOF || got != AVERROR(EAGAIN))
            return false;
        // A draining decoder gives frames and then the end. Should it ask for input all the same,
        // this stops the loop.
        if (m.draining)
            return false;
        // Feed the decoder the next packet of the video stream.
        for (;;) {
            const int read = av_read_frame(m.format, m.packet);
            if (read < 0) {
                m.draining = true;
                // The null packet starts draining: frames held back for reordering still come out
                // before the decoder reports its end. A read error is handled like the end of the
                // file.
                avcodec_send_packet(m.codec, nullptr);
                break;
            }
            // Packets of other streams, such as sound, are released and the search goes on.
            if (m.packet->stream_index == m.stream) {
                const int sent = avcodec_send_packet(m.codec, m.packet);
                av_packet_unref(m.packet);
                if (sent < 0 && sent != AVERROR(EAGAIN))
                    return false;
                break;
            }
            av_packet_unref(m.packet);
        }
    }
    // The stream may change size mid-way; frames keep the opened size.
    m.scale = sws_getCachedContext(m.scale, m.frame->width, m.frame->height,
        static_cast<AVPixelFormat>(m.frame->format), m_nWidth, m_nHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR,
        nullptr, nullptr, nullptr);
    // The cached context is reused while the frame's size and format stay the same and rebuilt
    // when they change; null means that no conversion could be set up.
    if (!m.scale) {
        av_frame_unref(m.frame);
        return false;
    }
    uint8_t* planes[4] = { m.scaled, nullptr, nullptr, nullptr };
    int pitches[4] = { m.scaledPitch, 0, 0, 0 };
    sws_scale(m.scale, m.frame->data, m.frame->linesize, 0, m.frame->height, planes, pitches);
    // Rows are copied one by one because the pitches differ: at width 100 the source advances 448
    // bytes a row, the caller's buffer 400.
    for (int32_t y = 0; y < m_nHeight; ++y)
        std::memcpy(bgra + static_cast<size_t>(y) * m_nWidth * 4,
            m.scaled + static_cast<size_t>(y) * m.scaledPitch, static_cast<size_t>(m_nWidth) * 4);
    const AVRational base = m.format->streams[m.stream]->time_base;
    const int64_t pts = m.frame->best_effort_timestamp;
    // Timestamps count in the stream's time base: 3003 at 1/30000 is 0.1001 seconds. A frame
    // without one keeps the time of the frame before.
    m_fFrameTime = pts == AV_NOPTS_VALUE ? m_fFrameTime : static_cast<double>(pts) * av_q2d(base);
    av_frame_unref(m.frame);
    return true;
}

bool MovieDecoder::Rewind()
{
    Impl& m = *m_pImpl;
    if (av_seek_frame(m.format, m.stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Without the flush the decoder could still give frames from before the seek, and once drained
    // it would take no new packets.
    avcodec_flush_buffers(m.codec);
    m.draining = false;
    m_fFrameTime = 0.0;
    return true;
}

// The steps are chained through ok: a failed one skips those after it, and the cleanup at the end
// frees whatever was made.
bool WriteMovie(const char* path, int32_t width, int32_t height, int32_t frames, int32_t rate,
    void (*fill)(int32_t index, uint8_t* bgra, int32_t width, int32_t height))
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "mov", path) < 0 || !format)
        return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = encoder ? avformat_new_stream(format, nullptr) : nullptr;
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scale = nullptr;
    bool ok = stream && codec && frame && packet;
    if (ok) {
        codec->width = width;
        codec->height = height;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = AVRational { 1, rate };
        codec->framerate = AVRational { rate, 1 };
        // Makes each frame a key frame, which can be decoded without its neighbours.
        codec->gop_size = 1;
        codec->bit_rate = 2000000;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0
            && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
        stream->time_base = codec->time_base;
    }
    if (ok)
        ok = avio_open(&format->pb, path, AVIO_FLAG_WRITE) >= 0
            && avformat_write_header(format, nullptr) >= 0;
    if (ok) {
        frame->format = codec->pix_fmt;
        frame->width = width;
        frame->height = height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        scale = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P,
            SWS_BILINEAR, nullptr, nullptr, nullptr);
        ok = ok && scale;
    }
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
    auto drain = [&]() {
        while (avcodec_receive_packet(codec, packet) == 0) {
            // Every frame lasts one tick of the rate, the last one too.
            if (packet->duration == 0)
                packet->duration = 1;
            // Writing the header may change the stream's time base, so codec ticks are converted:
            // at rate 25 and a stream base of 1/12800, frame 3 gets stamp 1536.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    for (int32_t i = 0; ok && i < frames; ++i) {
        fill(i, bgra.data(), width, height);
        // The encoder may still refer to the previous picture's buffer; this gives the frame one
        // that can be overwritten.
        ok = av_frame_make_writable(frame) >= 0;
        const uint8_t* src[4] = { bgra.data(), nullptr, nullptr, nullptr };
        const int srcPitch[4] = { width * 4, 0, 0, 0 };
        sws_scale(scale, src, srcPitch, 0, height, frame->data, frame->linesize);
        frame->pts = i;
        ok = ok && avcodec_send_frame(codec, frame) >= 0;
        drain();
    }
    if (ok) {
        // The null frame makes the encoder release what it holds back; those packets must be
        // written before the trailer.
        avcodec_send_frame(codec, nullptr);
        drain();
        av_write_trailer(format);
    }
    if (format->pb)
        avio_closep(&format->pb);
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    return ok;
}

} // namespace port
