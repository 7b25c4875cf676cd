#pragma once

#include <QString>

// What the auto-upgrader tells the installer. Line breaks are single carriage
// returns, as in every message of the console.
namespace UpgradeMessages {

inline QString connectionLost()
{
    return QStringLiteral("업데이트 서버와의 연결이 끊어졌습니다.\r업데이트를 중단합니다.");
}

// Asks whether to go on with the next file (OK goes on).
inline QString fileNotFetched(int errorNumber, const QString& fileName)
{
    return QStringLiteral("업데이트 파일을 받을 수 없습니다. (오류 %1)\r%2\r\r다음 파일을 계속 받으시겠습니까?")
        .arg(errorNumber)
        .arg(fileName);
}

inline QString notAuthentic(const QString& fileName)
{
    return QStringLiteral("업데이트 파일이 손상되었거나 제작사의 서명과 맞지 않습니다.\r%1\r\r"
                          "이 파일을 버리고 업데이트를 중단합니다.")
        .arg(fileName);
}

inline QString notApplied()
{
    return QStringLiteral("받지 못한 업데이트 파일이 있어 업데이트를 적용하지 않았습니다.\r"
                          "지금의 버전을 그대로 사용합니다.");
}

inline QString packageNotApplied()
{
    return QStringLiteral("업데이트 패키지를 풀 수 없어 업데이트를 적용하지 않았습니다.\r"
                          "지금의 버전을 그대로 사용합니다.");
}

inline QString notInstalled()
{
    return QStringLiteral("업데이트 파일을 설치하지 못했습니다.\r지금의 버전을 그대로 사용합니다.");
}

// What the update notice says after an upgrade that stopped without a
// message of the upgrader's own.
inline QString notStarted()
{
    return QStringLiteral("업데이트를 진행하지 못했습니다.\r지금의 버전을 그대로 사용합니다.");
}

inline QString openedInBrowser()
{
    return QStringLiteral("업데이트 안내를 웹 브라우저로 열었습니다.\r지금의 버전을 그대로 사용합니다.");
}

} // namespace UpgradeMessages
