#include "zorv/wire/tx_log_message_protocol.h"

#include "platform/protobuf/pb_reader.h"
#include "platform/protobuf/pb_writer.h"

std::string TxLogMessageProtocol::encode() const {
    const TxLogMessageView view{.MessageText = MessageText,
                                .Level = Level,
                                .ProcessId = ProcessId,
                                .ThreadId = ThreadId,
                                .AppName = AppName,
                                .TimeStamp = TimeStamp,
                                .DataFormat = DataFormat,
                                .Data = Data,
                                .LogClass = LogClass,
                                .ClientID = ClientID,
                                .MessageData = MessageData};
    return view.encode();
}

std::string TxLogMessageView::encode() const {
    // Keys, lengths and the fixed-size fields take at most this much beside the texts.
    constexpr size_t kFixedPart = 64;
    kq::pb::Writer w;
    w.reserve(kFixedPart + MessageText.size() + AppName.size() + Data.size() + LogClass.size() +
              MessageData.size());
    w.string(1, MessageText);
    w.int32(2, Level);
    w.fixed32(3, ProcessId);
    w.fixed32(4, ThreadId);
    w.string(5, AppName);
    w.float64(6, TimeStamp);
    w.int32(7, DataFormat);
    w.bytes(8, Data);
    w.string(9, LogClass);
    w.float64(10, ClientID);
    w.bytes(11, MessageData);
    return w.take();
}

TxLogMessageProtocol TxLogMessageProtocol::decode(std::string_view bytes) {
    TxLogMessageProtocol m;
    kq::pb::Reader r(bytes);
    while (r.next()) {
        switch (r.field()) {
            case 1:
                m.MessageText = r.lengthDelimited();
                break;
            case 2:
                m.Level = r.int32();
                break;
            case 3:
                m.ProcessId = r.fixed32();
                break;
            case 4:
                m.ThreadId = r.fixed32();
                break;
            case 5:
                m.AppName = r.lengthDelimited();
                break;
            case 6:
                m.TimeStamp = r.float64();
                break;
            case 7:
                m.DataFormat = r.int32();
                break;
            case 8:
                m.Data = r.lengthDelimited();
                break;
            case 9:
                m.LogClass = r.lengthDelimited();
                break;
            case 10:
                m.ClientID = r.float64();
                break;
            case 11:
                m.MessageData = r.lengthDelimited();
                break;
            default:
                r.skip();
        }
    }
    return m;
}
