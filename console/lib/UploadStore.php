<?php
declare(strict_types=1);

// Uploaded packages wait in a work folder, under random names the session knows, until the
// user stages them, gives up, or an hour has passed. Each upload is a package file
// (TOKEN.zip) and what was read from it (TOKEN.json).
final class UploadStore
{
    private const MAX_AGE_SECONDS = 3600;

    private function __construct(private string $dir)
    {
    }

    // The work folder lies where the daemon also looks (yarl.temp_dir) when PHP may write
    // there; YARL_CONSOLE_WORK_DIR chooses another base.
    public static function open(): self
    {
        $bases = [(string)getenv('YARL_CONSOLE_WORK_DIR'), (string)get_cfg_var('yarl.temp_dir'), sys_get_temp_dir()];
        foreach ($bases as $base) {
            if ($base !== '' && is_dir($base) && is_writable($base)) {
                $store = new self(rtrim($base, '/') . '/yarl-console-uploads');
                $store->prepare();
                return $store;
            }
        }
        throw new ConsoleError('No work folder', 'The web server may write to no folder to keep uploads in.', 500);
    }

    // The largest upload PHP accepts, in bytes.
    public static function limitBytes(): int
    {
        $upload = ini_parse_quantity((string)ini_get('upload_max_filesize'));
        $post = ini_parse_quantity((string)ini_get('post_max_size'));
        return $post > 0 ? min($upload, $post) : $upload;
    }

    public static function limitText(): string
    {
        $bytes = self::limitBytes();
        return $bytes >= 1048576 ? round($bytes / 1048576, 1) . ' MB' : round($bytes / 1024) . ' KB';
    }

    // Keeps an uploaded file and reads it; a file that is no readable package is removed
    // at once and its YarlDeploymentException raised. Returns the upload's token.
    public function receive(mixed $file): string
    {
        $this->checkUpload($file);
        $token = bin2hex(random_bytes(16));
        $path = $this->packagePath($token);
        if (!move_uploaded_file($file['tmp_name'], $path)) {
            throw new ConsoleError('Upload failed', 'The uploaded file could not be kept.', 500);
        }
        // The daemon, perhaps another user, reads the package from here.
        chmod($path, 0644);
        try {
            $this->checkOwnFolder($path);
            $summary = $this->inspect($path, $token);
        } catch (YarlDeploymentException $failure) {
            $this->removeFiles($token);
            throw self::naming($failure, $path, basename((string)$file['name']));
        } catch (Throwable $failure) {
            $this->removeFiles($token);
            throw $failure;
        }
        file_put_contents($this->summaryPath($token), $summary->toJson());
        $_SESSION['uploads'][$token] = ['name' => basename((string)$file['name']), 'time' => time()];
        return $token;
    }

    // The same failure with the upload's own name in place of the file kept here, said once:
    // "Error reading package file notes.zip. The file is not a zip archive" where the module
    // names the file again in its reason.
    public static function naming(YarlDeploymentException $failure, string $path, string $name): YarlDeploymentException
    {
        $text = $failure->getMessage();
        $first = strpos($text, $path);
        if ($first !== false) {
            $rest = substr($text, $first + strlen($path));
            $rest = str_replace('package file ' . $path, 'the package file', $rest);
            $rest = preg_replace('/(^|[.:!?]\s+)' . preg_quote($path, '/') . '/', '$1The file', $rest);
            $text = substr($text, 0, $first) . $name . str_replace($path, 'the file', $rest);
        }
        return new YarlDeploymentException($text, (int)$failure->getCode(), $failure);
    }

    public function summary(string $token): PackageSummary
    {
        return PackageSummary::fromJson((string)file_get_contents($this->summaryPath($this->known($token))));
    }

    public function packagePathOf(string $token): string
    {
        return $this->packagePath($this->known($token));
    }

    public function originalName(string $token): string
    {
        return $_SESSION['uploads'][$this->known($token)]['name'];
    }

    public function discard(string $token): void
    {
        if (self::isToken($token)) {
            $this->removeFiles($token);
        }
        unset($_SESSION['uploads'][$token]);
    }

    private function known(string $token): string
    {
        if (!self::isToken($token) || !isset($_SESSION['uploads'][$token]) || !is_file($this->summaryPath($token))) {
            throw new ConsoleError('Upload gone',
                'This upload is no longer here (it was staged, cancelled or has expired). Upload the package again.', 404);
        }
        return $token;
    }

    private static function isToken(string $token): bool
    {
        return preg_match('/^[0-9a-f]{32}$/D', $token) === 1;
    }

    private function packagePath(string $token): string
    {
        return "$this->dir/$token.zip";
    }

    private function summaryPath(string $token): string
    {
        return "$this->dir/$token.json";
    }

    private function prepare(): void
    {
        if (!is_dir($this->dir) && !@mkdir($this->dir, 0711) && !is_dir($this->dir)) {
            throw new ConsoleError('No work folder', "The folder for uploads cannot be created.", 500);
        }
        $this->expire();
    }

    // In a shared temporary folder someone else could have made the folder first.
    private function checkOwnFolder(string $ownFile): void
    {
        clearstatcache();
        if (is_link($this->dir) || fileowner($this->dir) !== fileowner($ownFile) || (fileperms($this->dir) & 0022) !== 0) {
            throw new ConsoleError('Unsafe work folder',
                'The folder for uploads belongs to another user or others may write to it.', 500);
        }
    }

    private function checkUpload(mixed $file): void
    {
        if (!is_array($file) || !isset($file['error']) || !is_int($file['error'])) {
            throw new ConsoleError('No file', 'Choose a package file to upload.');
        }
        $problem = match ($file['error']) {
            UPLOAD_ERR_OK => is_uploaded_file((string)$file['tmp_name']) ? null : 'The upload could not be found.',
            UPLOAD_ERR_INI_SIZE, UPLOAD_ERR_FORM_SIZE => 'The file is larger than the limit of ' . self::limitText() . '.',
            UPLOAD_ERR_PARTIAL => 'The upload was interrupted; try again.',
            UPLOAD_ERR_NO_FILE => 'Choose a package file to upload.',
            default => "The server could not store the upload (PHP upload error {$file['error']}).",
        };
        if ($problem !== null) {
            throw new ConsoleError('Upload failed', $problem);
        }
    }

    // The package object leaves its unpacked members in TMPDIR: give it a folder of this
    // upload's own and remove that folder afterwards.
    private function inspect(string $path, string $token): PackageSummary
    {
        if (!function_exists('putenv')) {
            return PackageSummary::read(new YarlDeploymentPackage($path)); // disabled by the host
        }
        $scratch = "$this->dir/$token.tmp";
        mkdir($scratch, 0700);
        $previous = getenv('TMPDIR');
        putenv("TMPDIR=$scratch");
        try {
            return PackageSummary::read(new YarlDeploymentPackage($path));
        } finally {
            putenv($previous === false ? 'TMPDIR' : "TMPDIR=$previous");
            self::removeTree($scratch);
        }
    }

    private function removeFiles(string $token): void
    {
        foreach (['zip', 'json', 'tmp'] as $suffix) {
            self::removeTree("$this->dir/$token.$suffix");
        }
    }

    // Uploads left behind by users who went away.
    private function expire(): void
    {
        $oldest = time() - self::MAX_AGE_SECONDS;
        foreach (scandir($this->dir) ?: [] as $name) {
            $path = "$this->dir/$name";
            if ($name !== '.' && $name !== '..' && (int)@filemtime($path) < $oldest) {
                self::removeTree($path);
            }
        }
        foreach (array_keys($_SESSION['uploads'] ?? []) as $token) {
            if (!is_file($this->summaryPath((string)$token))) {
                unset($_SESSION['uploads'][$token]);
            }
        }
    }

    // Removes a file or a folder with everything in it, never following a link.
    private static function removeTree(string $path): void
    {
        if (is_link($path) || (file_exists($path) && !is_dir($path))) {
            @unlink($path);
            return;
        }
        if (!is_dir($path)) {
            return;
        }
        @chmod($path, 0700);
        foreach (scandir($path) ?: [] as $name) {
            if ($name !== '.' && $name !== '..') {
                self::removeTree("$path/$name");
            }
        }
        @rmdir($path);
    }
}
