<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja_JP">
<context>
    <name>Zelm</name>
    <message>
        <source>検索 (Enter: 次, Shift+Enter: 前, Esc: 閉じる)</source>
        <translation>Find (Enter: next, Shift+Enter: previous, Esc: close)</translation>
    </message>
    <message>
        <source>ページ内の検索</source>
        <translation>Find in the page</translation>
    </message>
    <message>
        <source>検索語を消す</source>
        <translation>Clear the text to find</translation>
    </message>
    <message>
        <source>見つかりません</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>すべて選択(&amp;A)</source>
        <translation>Select &amp;All</translation>
    </message>
    <message>
        <source>検索(&amp;F)</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>の一覧</source>
        <translation> list</translation>
    </message>
    <message>
        <source>「%1」を開けるブラウザーがありませんでした。
ファイルを手で開いてください。</source>
        <translation>No browser could open “%1”.
Please open the file by hand.</translation>
    </message>
    <message>
        <source>テンプレートのフォルダ「%1」を一覧できませんでした。
%2</source>
        <translation>The template folder “%1” could not be listed.
%2</translation>
    </message>
    <message>
        <source>テンプレート「%1」を読み込めませんでした。
%2</source>
        <translation>The template “%1” could not be read.
%2</translation>
    </message>
    <message>
        <source>テンプレートの名前を入力してください。</source>
        <translation>Please type a name for the template.</translation>
    </message>
    <message>
        <source>テンプレート「%1」は保存できません。
%2</source>
        <translation>The template “%1” cannot be saved.
%2</translation>
    </message>
    <message>
        <source>テンプレートのフォルダ「%1」を作れませんでした。
%2</source>
        <translation>The template folder “%1” could not be made.
%2</translation>
    </message>
    <message>
        <source>テンプレート「%1」を保存できませんでした。
%2</source>
        <translation>The template “%1” could not be saved.
%2</translation>
    </message>
    <message>
        <source>プレビュー「%1」を書き込めませんでした。
%2</source>
        <translation>The preview “%1” could not be written.
%2</translation>
    </message>
    <message>
        <source>「%1」は既にあります。
置き換えますか？</source>
        <translation>“%1” already exists.
Do you want to replace it?</translation>
    </message>
    <message>
        <source>「%1」を保存できませんでした。
%2</source>
        <translation>“%1” could not be saved.
%2</translation>
    </message>
    <message>
        <source>未選択</source>
        <translation>not chosen</translation>
    </message>
    <message>
        <source>フォルダを選択してください</source>
        <translation>Choose a folder</translation>
    </message>
    <message>
        <source>キャンセルされた。</source>
        <translation>Cancelled.</translation>
    </message>
    <message>
        <source>フォルダ「%1」を検索できませんでした。
%2</source>
        <translation>The folder “%1” could not be searched.
%2</translation>
    </message>
    <message>
        <source>Zelm を起動できません。
%1</source>
        <translation>Zelm cannot start.
%1</translation>
    </message>
    <message>
        <source>ファイルまたはフォルダがありません。</source>
        <translation>There is no such file or folder.</translation>
    </message>
    <message>
        <source>アクセスが拒否されました。</source>
        <translation>Access was denied.</translation>
    </message>
    <message>
        <source>この操作は許可されていません。</source>
        <translation>This operation is not permitted.</translation>
    </message>
    <message>
        <source>フォルダではありません。</source>
        <translation>It is not a folder.</translation>
    </message>
    <message>
        <source>フォルダです。</source>
        <translation>It is a folder.</translation>
    </message>
    <message>
        <source>ディスクの空き容量が足りません。</source>
        <translation>There is not enough free space on the disk.</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます。</source>
        <translation>The file is too large.</translation>
    </message>
    <message>
        <source>ディスクの使用量の上限を超えました。</source>
        <translation>The disk quota is exceeded.</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです。</source>
        <translation>The file system is read-only.</translation>
    </message>
    <message>
        <source>名前が長すぎます。</source>
        <translation>The name is too long.</translation>
    </message>
    <message>
        <source>シンボリックリンクが多すぎます。</source>
        <translation>There are too many symbolic links.</translation>
    </message>
    <message>
        <source>リンクが多すぎます。</source>
        <translation>There are too many links.</translation>
    </message>
    <message>
        <source>入出力エラーが発生しました。</source>
        <translation>An input/output error occurred.</translation>
    </message>
    <message>
        <source>使用中です。</source>
        <translation>It is in use.</translation>
    </message>
    <message>
        <source>既にあります。</source>
        <translation>It already exists.</translation>
    </message>
    <message>
        <source>開いているファイルが多すぎます。</source>
        <translation>Too many files are open.</translation>
    </message>
    <message>
        <source>通常のファイルではありません。</source>
        <translation>It is not a regular file.</translation>
    </message>
    <message>
        <source>シンボリックリンクは使えません。</source>
        <translation>A symbolic link cannot be used here.</translation>
    </message>
    <message>
        <source>ほかのユーザーのものです。</source>
        <translation>It belongs to another user.</translation>
    </message>
    <message>
        <source>ファイルに 2 行目がありません。</source>
        <translation>The file has no second line.</translation>
    </message>
    <message>
        <source>Shift_JIS の文字コード変換が使えません。</source>
        <translation>The Shift_JIS converter is not available.</translation>
    </message>
    <message>
        <source>このプログラムのファイルではないため、そのままにしました。</source>
        <translation>It is not a file of this program, so it was left as it is.</translation>
    </message>
    <message>
        <source>フォルダの参照</source>
        <translation>Browse for Folder</translation>
    </message>
    <message>
        <source>テンプレートの名前が空です。</source>
        <translation>The template name is empty.</translation>
    </message>
    <message>
        <source>テンプレートの名前にはテンプレートフォルダの中の名前を指定してください。</source>
        <translation>Give the template a name inside the template folder.</translation>
    </message>
    <message>
        <source>テンプレートの名前に「..」は使えません。</source>
        <translation>A template name cannot hold “..”.</translation>
    </message>
    <message>
        <source>お気に入りのフォルダ</source>
        <translation>Favourites folder</translation>
    </message>
    <message>
        <source>参照</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>全選択</source>
        <translation>All</translation>
    </message>
    <message>
        <source>全解除</source>
        <translation>None</translation>
    </message>
    <message>
        <source>検索する文字列</source>
        <translation>Text to find</translation>
    </message>
    <message>
        <source>選択</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>次へ→</source>
        <translation>Next→</translation>
    </message>
    <message>
        <source>タイトル</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>テンプレート</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>文字色</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>リンク色</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>ホバー</source>
        <translation>Hover</translation>
    </message>
    <message>
        <source>BODY＆スタイルシート</source>
        <translation>BODY and style sheet</translation>
    </message>
    <message>
        <source>コマンド</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>選択する文字列</source>
        <translation>Text to select</translation>
    </message>
    <message>
        <source>メイン</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>試見</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>作成</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>←戻る</source>
        <translation>←Back</translation>
    </message>
    <message>
        <source>終了</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>見つかったお気に入り</source>
        <translation>Favourites found</translation>
    </message>
    <message>
        <source>ページに載せるお気に入り</source>
        <translation>Favourites for the page</translation>
    </message>
    <message>
        <source>作成したページ</source>
        <translation>The page made</translation>
    </message>
</context>
</TS>
