<?php

/**
 * Yarl Deployment: scripts' interface to the deployment daemon and to deployment packages.
 * This file declares what the module registers; yarl_deployment_arginfo.h is generated
 * from it by scripts/gen-arginfo.sh.
 *
 * @generate-class-entries
 */

/**
 * @var int
 * @cvalue YD_ERROR_NO_ERROR
 */
const YD_ERROR_NO_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_UNKNOWN
 */
const YD_ERROR_UNKNOWN = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_INVALID_PARAMETER
 */
const YD_ERROR_INVALID_PARAMETER = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_SERVER_ERR
 */
const YD_ERROR_SERVER_ERR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_NETWORK_ERR
 */
const YD_ERROR_NETWORK_ERR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_TIMEOUT
 */
const YD_ERROR_TIMEOUT = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_SCHEMA
 */
const YD_ERROR_SCHEMA = UNKNOWN;
/**
 * @var int
 * @cvalue YD_ERROR_FILE_ERROR
 */
const YD_ERROR_FILE_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue YD_STATUS_OFF
 */
const YD_STATUS_OFF = UNKNOWN;
/**
 * @var int
 * @cvalue YD_STATUS_ON
 */
const YD_STATUS_ON = UNKNOWN;

/** The script's handle on the deployment daemon. */
#[\AllowDynamicProperties]
class YarlDeploymentManager
{
    /**
     * @param string $binding "unix://" and a socket path, or "tcp://" host ":" port
     * @throws YarlDeploymentException
     */
    public function __construct(string $binding = "") {}

    /**
     * @implementation-alias YarlDeploymentManager::__construct
     * @return void
     * @throws YarlDeploymentException
     */
    public function YarlDeploymentManager(string $binding = "") {}

    /**
     * @return array<string, YarlDeploymentProduct> the products keyed by base URL
     * @throws YarlDeploymentException
     */
    public function getProducts(): array|false {}

    /**
     * @return int YD_STATUS_ON or YD_STATUS_OFF
     * @throws YarlDeploymentException
     */
    public function getStatus(): int|false {}

    /**
     * Every node of the fleet with the state of each application version on it; a daemon
     * on its own answers with one node, itself.
     * @return array<int, array{name: string, secondsSinceHeartbeat: int, live: bool, versions: array<string, array{state: string, reason: string}>}>
     *         state is fetching, staged, active, inactive or failed; reason says why it failed
     * @throws YarlDeploymentException
     */
    public function getNodes(): array|false {}

    /**
     * Stages a package as a new version of its application.
     * @param object $package a YarlDeploymentPackage, or any object whose getPath() names the file
     * @param mixed $unused accepted and ignored
     * @return YarlDeploymentApplication|false the staged version; false when the package object has no usable getPath()
     * @throws YarlDeploymentException
     */
    public function stage(mixed $package, array $yarlParams, array $userParams, mixed $unused = null): YarlDeploymentApplication|false {}

    /**
     * @return bool true
     * @throws YarlDeploymentException
     */
    public function activate(string $productId, bool $execRunOnceScripts = false): bool {}

    /**
     * @return bool true
     * @throws YarlDeploymentException
     */
    public function remove(string $productId): bool {}

    /**
     * @return bool true
     * @throws YarlDeploymentException
     */
    public function rollback(string $productId): bool {}

    /**
     * @throws YarlDeploymentException
     */
    public function getApplicationById(string $id): YarlDeploymentApplication|false {}

    /**
     * @return YarlDeploymentProduct
     * @throws YarlDeploymentException
     */
    public function getProductById(string $productId): YarlDeploymentProduct|false {}
}

/** An installed application with its versions. */
#[\AllowDynamicProperties]
class YarlDeploymentProduct
{
    public function __construct(string $baseUrl, string $name, array $applications) {}

    /**
     * @implementation-alias YarlDeploymentProduct::__construct
     * @return void
     */
    public function YarlDeploymentProduct(string $baseUrl, string $name, array $applications) {}

    /** @return array the applications keyed by application id */
    public function getApplications(): mixed {}

    public function isRollbackable(): mixed {}

    /** @return string the base URL */
    public function getId(): mixed {}

    public function getName(): mixed {}

    public function getBaseUrl(): mixed {}
}

/**
 * A deployment package file, opened for inspection. The package is read once, on the first
 * call that needs its contents. Methods other than the constructor ignore their arguments.
 */
#[\AllowDynamicProperties]
class YarlDeploymentPackage
{
    /** @throws YarlDeploymentException */
    public function __construct(string $packageFile) {}

    /**
     * @implementation-alias YarlDeploymentPackage::__construct
     * @return void
     * @throws YarlDeploymentException
     */
    public function YarlDeploymentPackage(string $packageFile) {}

    /** @return mixed the current value of the _packageFile property */
    public function getPath(mixed ...$ignored): mixed {}

    /**
     * @return array|false name, version, icon (raw bytes), eulaContent and userData
     * @throws YarlDeploymentException
     */
    public function getInfo(mixed ...$ignored): array|false {}

    /**
     * @return bool true; a package that cannot be read raises YarlDeploymentException
     * @throws YarlDeploymentException
     */
    public function validate(mixed ...$ignored): bool {}

    /**
     * @return string|false the raw dependencies block of the descriptor
     * @throws YarlDeploymentException
     */
    public function getPrerequisites(mixed ...$ignored): string|false {}

    /**
     * @return array|false the form description lines of the package's parameters
     * @throws YarlDeploymentException
     */
    public function getRequiredParams(mixed ...$ignored): array|false {}
}

/** One version of an installed application. */
#[\AllowDynamicProperties]
class YarlDeploymentApplication
{
    /** @var int */
    public const STATUS_STAGED = 0;
    /** @var int */
    public const STATUS_ACTIVE = 1;
    /** @var int */
    public const STATUS_INACTIVE = 2;

    public function __construct(string $name, string $version, string $baseUrl, int $status, int $lastUpdated) {}

    /**
     * @implementation-alias YarlDeploymentApplication::__construct
     * @return void
     */
    public function YarlDeploymentApplication(string $name, string $version, string $baseUrl, int $status, int $lastUpdated) {}

    public function getStatus(): mixed {}

    public function getVersion(): mixed {}

    public function getLastUpdatedTime(): mixed {}

    public function getProductId(): mixed {}

    /** @return string base URL, "@" and version */
    public function getId(): string {}
}

/** Raised for every failure; its code is one of the YD_ERROR_* constants. */
#[\AllowDynamicProperties]
class YarlDeploymentException extends Exception
{
}
