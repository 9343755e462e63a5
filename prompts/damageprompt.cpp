#include "damageprompt.h"

#include "messageprompts.h"
#include "storehealth.h"

#include <QApplication>

void damagedStorePrompt(const QString &reason, QWidget *parent)
{
    errorPrompt(QApplication::tr("数据库文件 shuju.db3 已损坏。为免损坏扩大，程序不再向其中归集导入、修改或删除文档。\n\n"
                                 "SQLite 报告: %1\n\n"
                                 "请关闭程序，用最近一次备份(菜单“数据”→“备份...”)中的 shuju.db3 替换程序文件夹中的这个文件。")
                    .arg(reason),
                parent);
}

void showStoreDamage(QWidget *parent)
{
    storeHealth()->markReported();
    damagedStorePrompt(storeHealth()->reason(), parent);
}

bool refusedAsDamaged(QWidget *parent)
{
    if (!storeHealth()->isDamaged())
        return false;
    showStoreDamage(parent);
    return true;
}

void storeFailurePrompt(const QString &text, QWidget *parent)
{
    if (!storeHealth()->isDamaged()) {
        errorPrompt(text, parent);
        return;
    }
    showStoreDamage(parent);
}
